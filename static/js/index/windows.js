// Menus, the full-screen toggle, and the windows of the main page other than
// the entry dialogs: master data, password, about, dashboard, reports and the
// pages held in frames. Also the Escape order and the windows a redirect asks
// to find open.
import { $, $$, t, pageData, monthBounds, registerWindow, openWindow, closeWindow } from './common.js';
import { openDeleteDialog } from './entry.js';

const lang = pageData.lang || 'pt';

// ---- menus ----
function initMenus() {
  const menus = $$('.topbar .menu');
  document.addEventListener('click', (e) => {
    const button = e.target.closest('.menu-btn');
    for (const menu of menus) {
      if (button && menu.contains(button)) menu.classList.toggle('open');
      else menu.classList.remove('open');
    }
  });
  for (const opener of $$('[data-open]')) {
    opener.addEventListener('click', () => openWindow(opener.dataset.open, opener.dataset.tab));
  }
}

function initFullscreen() {
  const button = $('#btn-fullscreen');
  if (!button) return;
  const sync = () => {
    const on = !!document.fullscreenElement;
    button.title = t(on ? 'fullscreen_exit' : 'fullscreen');
    button.setAttribute('aria-label', button.title);
    button.firstElementChild.className = on ? 'fa-solid fa-compress' : 'fa-solid fa-expand';
  };
  button.addEventListener('click', () => {
    const action = document.fullscreenElement ? document.exitFullscreen() : document.documentElement.requestFullscreen();
    Promise.resolve(action).catch((err) => console.error('full screen', err));
  });
  document.addEventListener('fullscreenchange', sync);
}

// ---- master-data windows ----
// A window with a form above a table of records; the table's edit button
// loads a record into the form, its delete button asks through the shared dialog.
function masterDataWindow({ name, records, load, clear, confirmDelete, canDelete = () => true }) {
  const node = $(`#modal-${name}`);
  if (!node) return;
  const form = $('form', node);
  const deleteButton = $('[data-delete]', form);
  let loaded = null;
  const reset = () => {
    form.reset();
    clear(form);
    loaded = null;
    deleteButton.hidden = true;
  };
  registerWindow(name, node);
  $('[data-clean]', form).addEventListener('click', reset);
  deleteButton.addEventListener('click', () => { if (loaded) confirmDelete(loaded); });
  $('tbody', node).addEventListener('click', (e) => {
    const button = e.target.closest('[data-edit], [data-remove]');
    if (!button) return;
    const record = records[Number(button.closest('tr').dataset.index)];
    if (!record) return;
    if (button.hasAttribute('data-remove')) return confirmDelete(record);
    form.reset();
    load(form, record);
    loaded = record;
    deleteButton.hidden = !canDelete(record);
  });
}

function initMasterData() {
  masterDataWindow({
    name: 'contas',
    records: pageData.contas || [],
    clear: (f) => { f.elements.codigocontas.value = ''; },
    load: (f, c) => {
      f.elements.codigocontas.value = c.codigocontas;
      f.elements.descricao.value = c.descricao;
      f.elements.administrador.checked = !!c.administrador;
    },
    confirmDelete: (c) => openDeleteDialog({
      action: '/contas/excluir',
      fields: { id: c.codigocontas, codigocontas: c.codigocontas, excluir_conta: '1' },
      message: t('confirm_delete_account'),
      details: [[t('col_code'), String(c.codigocontas)], [t('field_description'), c.descricao]],
    }),
  });
  masterDataWindow({
    name: 'planos',
    records: pageData.planos || [],
    clear: (f) => { f.elements.codigo.value = ''; f.elements.corfundo.value = '#ffffff'; },
    load: (f, p) => {
      f.elements.codigo.value = p.codigoplanodecontas;
      f.elements.descricao.value = p.descricao;
      f.elements.mnemonico.value = p.mnemonico;
      f.elements.tipo.value = p.tipo;
      f.elements.corfundo.value = p.corfundo || '#ffffff';
      f.elements.administrador.checked = !!p.administrador;
      f.elements.mostrar.checked = !!p.mostrar;
    },
    confirmDelete: (p) => openDeleteDialog({
      action: '/planos/excluir',
      fields: { id: p.codigoplanodecontas, codigo: p.codigoplanodecontas, excluir_plano: '1' },
      message: t('confirm_delete_plan'),
      details: [[t('col_code'), String(p.codigoplanodecontas)], [t('field_description'), p.descricao]],
    }),
  });
  masterDataWindow({
    name: 'usuarios',
    records: pageData.usuarios || [],
    clear: (f) => { f.elements.id.value = ''; },
    load: (f, u) => {
      f.elements.id.value = u.id;
      f.elements.nome.value = u.nome;
      f.elements.usuario.value = u.usuario;
      f.elements.senha.value = '';
      f.elements.perfil.value = u.perfil === 'admin' ? 'admin' : 'usuario';
      f.elements.ativo.checked = u.ativo === 1;
    },
    canDelete: (u) => u.id !== pageData.user_id,
    confirmDelete: (u) => openDeleteDialog({
      action: '/usuarios/excluir',
      fields: { id: u.id, excluir_usuario: '1' },
      message: t('confirm_delete_user'),
      details: [[t('field_name'), u.nome], [t('field_username'), u.usuario]],
    }),
  });
  for (const swatch of $$('.swatch[data-color]')) {
    const colour = swatch.dataset.color;
    if (window.CSS && CSS.supports('color', colour)) swatch.style.setProperty('--swatch', colour);
  }
}

// ---- pages in frames ----
// A frame loads its page once per language; reopening keeps its state.
function loadFrameOnce(frame, url) {
  if (frame.dataset.lang === lang) return;
  frame.dataset.lang = lang;
  frame.src = url;
}

function initFrames() {
  const generico = $('#rel-generico-frame');
  registerWindow('rel_generico', $('#modal-rel-generico'), {
    onOpen: () => loadFrameOnce(generico, `/relatorios?modal=1&set_lang=${lang}`),
  });
  const backup = $('#backup-frame');
  registerWindow('backup', $('#modal-backup'), {
    onOpen: (tab) => {
      const wanted = ['backup', 'restore', 'repair'].includes(tab) ? tab : 'backup';
      const url = `/backup?modal=1&tab=${wanted}&set_lang=${lang}`;
      if (backup.dataset.lang !== lang) return loadFrameOnce(backup, url);
      let switched = false;
      try {
        const fn = backup.contentWindow && backup.contentWindow.switchTab;
        if (typeof fn === 'function') { fn(wanted); switched = true; }
      } catch (err) { /* a page of another origin or not loaded: reload it */ }
      if (!switched) backup.src = url;
    },
  });
  const limpeza = $('#limpeza-frame');
  registerWindow('limpeza', $('#modal-limpeza'), {
    onOpen: () => loadFrameOnce(limpeza, `/limpar_base?modal=1&set_lang=${lang}`),
  });
  registerWindow('import', $('#modal-import'));
}

// ---- dashboard and reports ----
function initDashboard() {
  const form = $('#dashboard-form');
  const frame = $('#dashboard-frame');
  registerWindow('dashboard', $('#modal-dashboard'));
  registerWindow('dashboardView', $('#modal-dashboard-view'), {
    onOpen: (query) => { frame.src = '/dashboard?' + query; },
    onClose: () => { frame.src = 'about:blank'; },
  });
  const [first, last] = monthBounds(new Date());
  if (!form.elements.data_ini.value) form.elements.data_ini.value = first;
  if (!form.elements.data_fim.value) form.elements.data_fim.value = last;
  form.addEventListener('submit', (e) => {
    e.preventDefault();
    const query = new URLSearchParams(new FormData(form)).toString();
    closeWindow('dashboard');
    openWindow('dashboardView', query);
  });
}

function initReports() {
  registerWindow('relatorio', $('#modal-relatorio'));
  registerWindow('reportView', $('#modal-report-view'), {
    onClose: () => openWindow('relatorio'),
  });
  registerWindow('reportHelp', $('#modal-report-help'));
  registerWindow('about', $('#modal-about'));
  registerWindow('senha', $('#modal-senha'));
}

// ---- keyboard ----
// One window per Escape, the topmost first.
const ESCAPE_ORDER = ['status', 'delete', 'restore', 'reportHelp', 'reportView', 'import', 'dashboardView',
  'dashboard', 'relatorio', 'entry', 'contas', 'usuarios', 'planos', 'senha', 'about', 'rel_generico', 'backup',
  'limpeza'];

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
  initMenus();
  initFullscreen();
  initMasterData();
  initFrames();
  initDashboard();
  initReports();
  initEscape();
  openRequested();
}
