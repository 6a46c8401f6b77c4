// The balance panel (templates/index/saldos_caixas.html): a box's name links
// to the ledger filtered by it, and a click anywhere on its row does the same.
// Whether the panel is folded is remembered in this browser. When the grid
// is refreshed in place, the panel and the title come from the same answer.
import { $ } from './common.js';

const FOLDED = 'varlo.saldosCaixasFechado';

function wire(panel) {
  try { if (localStorage.getItem(FOLDED) === '1') panel.open = false; } catch { /* storage refused */ }
  panel.addEventListener('toggle', () => {
    try { localStorage.setItem(FOLDED, panel.open ? '0' : '1'); } catch { /* not remembered */ }
  });
  panel.addEventListener('click', (e) => {
    if (e.target.closest('a')) return;
    const link = e.target.closest('tr.sc-filtravel, tr.sc-total')?.querySelector('a[href]');
    if (link) window.location.assign(link.href);
  });
}

export function initSaldosCaixas() {
  const panel = $('#saldos-caixas');
  if (panel) wire(panel);
  document.addEventListener('varlo:ledger-refreshed', (e) => {
    const doc = e.detail && e.detail.doc;
    if (!doc) return;
    const fresh = doc.getElementById('saldos-caixas');
    const old = $('#saldos-caixas');
    if (fresh && old) {
      const adopted = document.importNode(fresh, true);
      adopted.open = old.open;
      old.replaceWith(adopted);
      wire(adopted);
    }
    if (doc.title) document.title = doc.title;
  });
}
