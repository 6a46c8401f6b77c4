// What the main page's windows share: the Escape order and the windows a
// redirect asks to find open. Each window's own behaviour is in its module.
import { pageData, openWindow, closeWindow } from './common.js';

// ---- keyboard ----
// One window per Escape, the topmost first.
const ESCAPE_ORDER = ['status', 'delete', 'restore', 'reportHelp', 'reportView', 'import', 'statement', 'dashboardView',
  'dashboard', 'relatorio', 'installments', 'transfer', 'entry', 'contas', 'usuarios', 'planos', 'senha', 'about',
  'rel_generico', 'backup', 'limpeza'];

function initEscape() {
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape') return;
    for (const name of ESCAPE_ORDER) {
      if (closeWindow(name)) { e.preventDefault(); return; }
    }
  });
}

// Parameters that only say what to show once, right after a redirect.
const ONE_SHOT = /^(modal_[a-z_]+|msg_conta|msg_plano|senha_ok|senha_erro|import_success|import_error)$/;

// The address without them, so that the forms' return address, further pages
// and a reload do not open the same window or repeat the same message again.
function dropOneShotParameters() {
  const url = new URL(window.location.href);
  const names = Array.from(url.searchParams.keys()).filter((name) => ONE_SHOT.test(name));
  if (!names.length) return;
  for (const name of names) url.searchParams.delete(name);
  window.history.replaceState(null, '', url.pathname + url.search + url.hash);
}

// The windows that the address asks to find open (a redirect after saving).
function openRequested() {
  const m = pageData.modals || {};
  const flags = [['entry', m.entry], ['contas', m.contas], ['usuarios', m.usuarios], ['planos', m.planos],
    ['senha', m.senha], ['import', m.import], ['relatorio', m.relatorio], ['dashboard', m.dashboard],
    ['rel_generico', m.rel_generico]];
  for (const [name, on] of flags) if (on) openWindow(name, name === 'entry' ? 'new' : undefined);
  if (m.backup) openWindow('backup', m.backup);
  dropOneShotParameters();
}

export function initWindows() {
  initEscape();
  openRequested();
}
