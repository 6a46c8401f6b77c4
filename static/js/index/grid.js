// The grid: category colours from the rows' data, row selection by mouse and
// keyboard, and loading further pages as the grid scrolls.
import { $, $$, pageData, t } from './common.js';
import { openDeleteEntry } from './confirm_delete.js';

const body = $('#grid-body');
const scroller = $('#grid-scroll');

function entryRows() { return body ? $$('tr[data-id]', body) : []; }

// A live row takes its category colour unless the category has none (white).
export function applyRowColour(row) {
  const colour = (row.dataset.cor || '').trim();
  if (row.dataset.excluido === '1' || !colour || colour.toLowerCase() === '#ffffff') return;
  if (window.CSS && CSS.supports('background-color', colour)) row.style.setProperty('--row-bg', colour);
}

let selected = null;
// The one row in the Tab order: the selected row, else the first.
let tabStop = null;

function setTabStop(row) {
  if (tabStop && tabStop !== row) tabStop.tabIndex = -1;
  tabStop = row;
  if (row) row.tabIndex = 0;
}

export function selectRow(row) {
  if (selected && selected !== row) {
    selected.classList.remove('selected');
    selected.setAttribute('aria-selected', 'false');
  }
  selected = row;
  if (row) {
    row.classList.add('selected');
    row.setAttribute('aria-selected', 'true');
    setTabStop(row);
  }
}

// ---- keyboard ----
// Up and Down move the selection (Down past the last row loads the next
// page), Home and End jump, Page Up and Page Down move by a screenful, Enter
// edits and Delete asks to delete.
function moveTo(row) {
  if (!row) return;
  selectRow(row);
  row.focus({ preventScroll: true });
  row.scrollIntoView({ block: 'nearest' });
}

function rowsPerScreen() {
  const first = entryRows()[0];
  const height = first ? first.getBoundingClientRect().height : 0;
  return height > 0 && scroller ? Math.max(1, Math.floor(scroller.clientHeight / height) - 1) : 10;
}

async function onGridKey(e, onRowOpen) {
  const row = e.target.closest && e.target.closest('tr[data-id]');
  if (!row || e.target !== row || e.altKey || e.ctrlKey || e.metaKey) return;
  const rows = entryRows();
  const at = rows.indexOf(row);
  const step = { ArrowDown: 1, ArrowUp: -1, PageDown: rowsPerScreen(), PageUp: -rowsPerScreen() }[e.key];
  if (step !== undefined) {
    e.preventDefault();
    if (step > 0 && at === rows.length - 1 && paging.page < paging.total) {
      await loadNextPage();
      const next = entryRows()[at + 1];
      if (next) moveTo(next);
      return;
    }
    moveTo(rows[Math.min(rows.length - 1, Math.max(0, at + step))]);
  } else if (e.key === 'Home' || e.key === 'End') {
    e.preventDefault();
    moveTo(e.key === 'Home' ? rows[0] : rows[rows.length - 1]);
  } else if (e.key === 'Enter') {
    e.preventDefault();
    selectRow(row);
    if (onRowOpen) onRowOpen(row);
  } else if (e.key === 'Delete') {
    e.preventDefault();
    selectRow(row);
    openDeleteEntry(row);
  }
}

// The selected row, or the first entry row (selected on the way) when none is.
export function selectedOrFirst() {
  if (selected && selected.isConnected) return selected;
  const first = entryRows()[0];
  if (first) selectRow(first);
  return first || null;
}

export function initGrid({ onRowOpen } = {}) {
  if (!body) return;
  entryRows().forEach(applyRowColour);
  setTabStop(entryRows()[0] || null);
  body.addEventListener('keydown', (e) => { onGridKey(e, onRowOpen); });
  body.addEventListener('focusin', (e) => {
    const row = e.target.closest && e.target.closest('tr[data-id]');
    if (row && e.target === row && row !== selected) selectRow(row);
  });
  body.addEventListener('click', (e) => {
    if (e.target.closest('.st')) return;
    const row = e.target.closest('tr[data-id]');
    if (row) selectRow(row);
  });
  body.addEventListener('dblclick', (e) => {
    if (e.target.closest('.st')) return;
    const row = e.target.closest('tr[data-id]');
    if (!row) return;
    selectRow(row);
    if (onRowOpen) onRowOpen(row);
  });
  initPaging();
}

// ---- further pages ----
const paging = { page: Number(pageData.pagina) || 1, total: Number(pageData.total_paginas) || 1, loading: false };

function indicator() {
  const box = $('#load-indicator');
  if (!box) return null;
  return {
    more: $('.load-more', box),
    all: $('.all-loaded', box),
    spinner: $('.spinner', box),
    text: $('.load-text', box),
    button: $('#btn-load-more', box),
  };
}

function showIdle(ui) {
  const done = paging.page >= paging.total;
  ui.more.hidden = done;
  ui.all.hidden = !done;
  ui.spinner.hidden = true;
  ui.button.disabled = false;
  ui.button.textContent = t('load_more');
  ui.text.textContent = t('scroll_to_load');
  ui.text.classList.remove('load-error');
}

export async function loadNextPage() {
  const ui = indicator();
  if (!ui || paging.loading || paging.page >= paging.total) return;
  paging.loading = true;
  paging.page += 1;
  ui.spinner.hidden = false;
  ui.button.disabled = true;
  ui.button.textContent = t('loading');
  try {
    const url = new URL(window.location.href);
    url.searchParams.set('pagina', String(paging.page));
    const res = await fetch(url, { credentials: 'same-origin', headers: { Accept: 'text/html' } });
    if (!res.ok || res.redirected) throw new Error(`HTTP ${res.status}`);
    const doc = new DOMParser().parseFromString(await res.text(), 'text/html');
    const grid = doc.getElementById('grid-body');
    if (!grid) throw new Error('no grid in answer');
    for (const row of grid.querySelectorAll('tr[data-id]')) {
      const adopted = document.importNode(row, true);
      applyRowColour(adopted);
      body.append(adopted);
    }
    showIdle(ui);
  } catch (err) {
    paging.page -= 1;
    ui.spinner.hidden = true;
    ui.button.disabled = false;
    ui.button.textContent = t('btn_retry');
    ui.text.textContent = t('load_error_retry');
    ui.text.classList.add('load-error');
    console.error('page load failed', err);
  } finally {
    paging.loading = false;
  }
}

function nearEnd() {
  return Math.ceil(scroller.scrollTop + scroller.clientHeight) >= scroller.scrollHeight - 150;
}

function initPaging() {
  if (!scroller) return;
  // Delegated: the indicator is replaced when the grid is refreshed.
  document.addEventListener('click', (e) => { if (e.target.closest('#btn-load-more')) loadNextPage(); });
  scroller.addEventListener('scroll', () => { if (nearEnd()) loadNextPage(); }, { passive: true });
}

// ---- refresh ----
// Reloads the rows and totals from the page's own address (after an import,
// say), starting the paging again from the page the address names.
export async function refreshGrid() {
  if (!body) return;
  const res = await fetch(window.location.href, { credentials: 'same-origin', cache: 'no-store', headers: { Accept: 'text/html' } });
  if (!res.ok || res.redirected) throw new Error(`HTTP ${res.status}`);
  const doc = new DOMParser().parseFromString(await res.text(), 'text/html');
  const freshBody = doc.getElementById('grid-body');
  if (!freshBody) throw new Error('no grid in answer');
  body.replaceChildren(...Array.from(freshBody.childNodes, (n) => document.importNode(n, true)));
  entryRows().forEach(applyRowColour);
  selected = null;

  const oldTotals = $('#totals');
  const freshTotals = doc.getElementById('totals');
  const adopted = freshTotals ? document.importNode(freshTotals, true) : null;
  if (oldTotals && adopted) oldTotals.replaceWith(adopted);
  else if (oldTotals) oldTotals.remove();
  else if (adopted && scroller) scroller.after(adopted);

  const data = doc.getElementById('index-data');
  const fresh = data ? JSON.parse(data.textContent) : {};
  paging.page = Number(fresh.pagina) || 1;
  paging.total = Number(fresh.total_paginas) || 1;
  // Other parts of the page drawn from the same answer refresh themselves.
  document.dispatchEvent(new CustomEvent('varlo:ledger-refreshed', { detail: { doc } }));
}
