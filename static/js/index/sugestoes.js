// Autocomplete of the entry form (templates/index/entry_sugestoes.html): the
// description, the document and a search over the chart of accounts suggest
// earlier values of the chosen box, most used first. Each field is an ARIA
// combobox with its listbox; a live region says how many suggestions there
// are. Choosing a description fills its category and, when the box for it is
// ticked (remembered in this browser), its last amount.
import { $, el, pageData } from './common.js';
import { formatAmountForEditing } from '../amount.js';

const REMEMBER_AMOUNT = 'varlo.sugestaoValor';
const WAIT_MS = 150;

function texts() {
  const box = $('#sugestoes-extra');
  return box ? box.dataset : {};
}

function countText(n) {
  const d = texts();
  if (n === 0) return d.countNone || '';
  if (n === 1) return d.countOne || '';
  return (d.countMany || '').replace(':n', String(n));
}

function amountForEditing(value) {
  const n = Number(value);
  return Number.isFinite(n) && n !== 0 ? formatAmountForEditing(pageData.lang, n) : '';
}

function announce(text) {
  const status = $('#sugestoes-status');
  if (!status) return;
  // Emptied first so that the same count said twice is announced again.
  status.textContent = '';
  requestAnimationFrame(() => { status.textContent = text; });
}

function categoryLabel(form, code) {
  const option = Array.from(form.elements.codigoplanodecontas.options).find((o) => o.value === String(code));
  return option ? option.textContent : '';
}

// One combobox over an input. campo names the field for the server;
// apply(item) writes a chosen suggestion into the form.
function combobox(form, input, campo, apply, label) {
  const listId = `sugestoes-${campo}`;
  const list = el('ul', { class: 'sugestoes-list', id: listId, role: 'listbox' });
  list.hidden = true;
  if (label) list.setAttribute('aria-label', label);
  input.closest('label').classList.add('has-sugestoes');
  input.after(list);
  input.setAttribute('role', 'combobox');
  input.setAttribute('aria-autocomplete', 'list');
  input.setAttribute('aria-expanded', 'false');
  input.setAttribute('aria-controls', listId);

  let items = [];
  let active = -1;
  let asked = 0;
  let timer = null;

  function close() {
    list.hidden = true;
    list.replaceChildren();
    items = [];
    active = -1;
    input.setAttribute('aria-expanded', 'false');
    input.removeAttribute('aria-activedescendant');
  }

  function mark(index) {
    active = index;
    list.querySelectorAll('[role="option"]').forEach((node, i) => {
      node.setAttribute('aria-selected', i === index ? 'true' : 'false');
      if (i === index) node.scrollIntoView({ block: 'nearest' });
    });
    if (index >= 0) input.setAttribute('aria-activedescendant', `${listId}-${index}`);
    else input.removeAttribute('aria-activedescendant');
  }

  function choose(index) {
    const item = items[index];
    close();
    if (item) apply(item);
  }

  function show(found) {
    items = found;
    active = -1;
    list.replaceChildren(...found.map((item, i) => {
      const shown = campo === 'codigoplanodecontas' ? (categoryLabel(form, item.plano) || item.texto) : item.texto;
      const node = el('li', { id: `${listId}-${i}`, role: 'option', 'aria-selected': 'false', class: 'sugestao' },
        el('span', { class: 'sugestao-texto' }, shown));
      if (item.usos > 0) node.append(el('span', { class: 'sugestao-usos' }, (texts().uses || '').replace(':n', String(item.usos))));
      // Chosen on mousedown, before the input loses the focus and closes the list.
      node.addEventListener('mousedown', (e) => { e.preventDefault(); choose(i); });
      return node;
    }));
    list.hidden = found.length === 0;
    input.setAttribute('aria-expanded', found.length ? 'true' : 'false');
    input.removeAttribute('aria-activedescendant');
    announce(countText(found.length));
  }

  async function ask() {
    const mine = ++asked;
    const params = new URLSearchParams({ campo, q: input.value, caixa: form.elements.codigocontas.value || '' });
    let answer;
    try {
      const res = await fetch(`/fluxo/sugestoes?${params}`, { credentials: 'same-origin', headers: { Accept: 'application/json' } });
      answer = await res.json();
    } catch {
      answer = null;
    }
    // An answer to an older text is dropped: the newest question wins.
    if (mine !== asked || document.activeElement !== input) return;
    if (!answer || !answer.ok) { close(); if (answer && answer.message) announce(answer.message); return; }
    show(answer.sugestoes || []);
  }

  function askSoon() {
    clearTimeout(timer);
    timer = setTimeout(ask, WAIT_MS);
  }

  input.addEventListener('input', askSoon);
  input.addEventListener('blur', () => { clearTimeout(timer); asked++; close(); });
  input.addEventListener('keydown', (e) => {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    const open = !list.hidden && items.length > 0;
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      if (!open) { clearTimeout(timer); ask(); return; }
      // Wraps around at either end of the list.
      const n = items.length;
      if (e.key === 'ArrowDown') mark(active >= n - 1 ? 0 : active + 1);
      else mark(active <= 0 ? n - 1 : active - 1);
    } else if (e.key === 'Enter' && open && active >= 0) {
      e.preventDefault();
      choose(active);
    } else if (e.key === 'Escape' && !list.hidden) {
      // The first Escape closes the list; the next one the window.
      e.preventDefault();
      e.stopPropagation();
      close();
    }
  });
  return { close };
}

export function initSugestoes() {
  const form = $('#entry-form');
  const extra = $('#sugestoes-extra');
  if (!form || !extra) return;
  const { historico, numerodocumento, codigoplanodecontas: plano } = form.elements;

  const remember = $('#sugestao-valor');
  const restore = () => {
    try { remember.checked = localStorage.getItem(REMEMBER_AMOUNT) === '1'; } catch { /* storage refused */ }
  };
  restore();
  // A new entry resets the form, this switch with it: it comes back as remembered.
  form.addEventListener('reset', () => setTimeout(restore, 0));
  remember.addEventListener('change', () => {
    try { localStorage.setItem(REMEMBER_AMOUNT, remember.checked ? '1' : '0'); } catch { /* not remembered */ }
  });

  // The category search sits just above the category list it sets.
  const busca = $('#plano-busca');
  const buscaField = busca.closest('label');
  plano.closest('label').before(buscaField);

  const setCategory = (code) => {
    if (!code || code === '0') return false;
    const value = String(code);
    if (!Array.from(plano.options).some((o) => o.value === value)) return false;
    plano.value = value;
    plano.dispatchEvent(new Event('change', { bubbles: true }));
    return true;
  };

  combobox(form, historico, 'historico', (item) => {
    historico.value = item.texto;
    setCategory(item.plano);
    if (remember.checked) {
      form.elements.valorentrada.value = amountForEditing(item.valorentrada);
      form.elements.valorsaida.value = amountForEditing(item.valorsaida);
    }
    historico.dispatchEvent(new Event('change', { bubbles: true }));
  }, extra.dataset.labelHistorico);
  combobox(form, numerodocumento, 'numerodocumento', (item) => {
    numerodocumento.value = item.texto;
    numerodocumento.dispatchEvent(new Event('change', { bubbles: true }));
  }, extra.dataset.labelDocumento);
  combobox(form, busca, 'codigoplanodecontas', (item) => {
    if (setCategory(item.plano)) busca.value = '';
    plano.focus();
  }, extra.dataset.labelPlano);
  // What was typed to search is not kept once the list shows another choice.
  plano.addEventListener('change', () => { if (document.activeElement !== busca) busca.value = ''; });
}
