// Shared pieces of the main page scripts: the data the server placed in the
// page, texts, small DOM helpers, dates, money and the window registry.

const dataNode = document.getElementById('index-data');
export const pageData = dataNode ? JSON.parse(dataNode.textContent) : { texts: {}, modals: {} };

export function t(key) {
  const text = pageData.texts && pageData.texts[key];
  return text === undefined ? key : text;
}

export const $ = (selector, root = document) => root.querySelector(selector);
export const $$ = (selector, root = document) => Array.from(root.querySelectorAll(selector));

// Builds an element whose texts are set as text, never as markup.
export function el(tag, attrs = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attrs)) {
    if (name === 'class') node.className = value;
    else node.setAttribute(name, value);
  }
  for (const child of children) {
    if (child === null || child === undefined) continue;
    node.append(child instanceof Node ? child : String(child));
  }
  return node;
}

// The page's own path and query: where every form sends the user back.
export function currentAddress() {
  return window.location.pathname + window.location.search;
}

// ---- dates in the browser's local time ----
function pad(n) { return String(n).padStart(2, '0'); }
export function isoDate(d) { return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`; }
export function today() { return isoDate(new Date()); }
export function addDays(d, n) { const r = new Date(d.getFullYear(), d.getMonth(), d.getDate()); r.setDate(r.getDate() + n); return r; }
export function monthBounds(d = new Date()) {
  return [isoDate(new Date(d.getFullYear(), d.getMonth(), 1)), isoDate(new Date(d.getFullYear(), d.getMonth() + 1, 0))];
}
// Monday to Sunday of the week holding d; a Sunday closes the week that began six days before.
export function weekBounds(d = new Date()) {
  const back = (d.getDay() + 6) % 7;
  const monday = addDays(d, -back);
  return [isoDate(monday), isoDate(addDays(monday, 6))];
}
// A YYYY-MM-DD date as the page language writes it.
export function displayDate(iso) {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(iso || '');
  if (!m) return iso || '';
  return pageData.lang === 'en' ? `${m[2]}/${m[3]}/${m[1]}` : `${m[3]}/${m[2]}/${m[1]}`;
}

// "1.234,50": Brazilian grouping and decimal comma, two decimals.
export function brMoney(value) {
  const fixed = Math.abs(Number(value) || 0).toFixed(2);
  const [int, dec] = fixed.split('.');
  return int.replace(/\B(?=(\d{3})+(?!\d))/g, '.') + ',' + dec;
}

// An amount as the page language writes money in a dialog: "R$ 1.234,50",
// "$ 1234.50" (as the English ledger shows it), "1.234,50"; always unsigned.
export function money(value) {
  const n = Math.abs(Number(value) || 0);
  if (pageData.lang === 'en') return '$ ' + n.toFixed(2);
  return (pageData.lang === 'es' ? '' : 'R$ ') + brMoney(n);
}

// Label/value lines of a confirmation dialog's details block.
export function fillDetails(container, lines) {
  container.replaceChildren(...lines.filter(Boolean).map(([label, value]) =>
    el('div', { class: 'drow' }, el('span', { class: 'dlabel' }, label), el('span', { class: 'dvalue' }, value))));
}

// ---- windows ----
// name -> { node, onClose, opener }. A window is open while its node has the
// class "open"; the most recently opened one is on top of the stack.
const windows = new Map();
const openStack = [];

const FOCUSABLE = 'input:not([type="hidden"]):not([disabled]), select:not([disabled]), textarea:not([disabled]), ' +
  'button:not([disabled]), a[href], iframe, [tabindex]:not([tabindex="-1"])';

function focusables(node) {
  return $$(FOCUSABLE, node).filter((n) => n.offsetParent !== null || n.getClientRects().length > 0);
}

// Where focus lands when a window opens: the safe button of a confirmation,
// else the field marked data-autofocus, else the first field or button of its
// body, else its close button.
function firstFocus(node) {
  if (node.getAttribute('role') === 'alertdialog') {
    const safe = $$('button[data-close]', node).find((b) => !b.classList.contains('win-x'));
    if (safe) return safe;
  }
  const marked = $$('[data-autofocus]', node).find((n) => focusables(node).includes(n));
  if (marked) return marked;
  const inside = focusables(node).filter((n) => !n.classList.contains('win-x'));
  return inside[0] || $('.win-x', node);
}

export function registerWindow(name, node, { onOpen, onClose } = {}) {
  if (!node) return;
  windows.set(name, { node, onOpen, onClose, opener: null });
  for (const closer of $$('[data-close]', node)) closer.addEventListener('click', () => closeWindow(name));
}
export function openWindow(name, ...args) {
  const w = windows.get(name);
  if (!w) return false;
  const active = document.activeElement;
  if (!w.node.contains(active)) w.opener = active && active !== document.body ? active : null;
  if (w.onOpen) w.onOpen(...args);
  w.node.classList.add('open');
  const at = openStack.indexOf(name);
  if (at >= 0) openStack.splice(at, 1);
  openStack.push(name);
  const target = firstFocus(w.node);
  if (target) target.focus();
  return true;
}
export function closeWindow(name) {
  const w = windows.get(name);
  if (!w || !w.node.classList.contains('open')) return false;
  w.node.classList.remove('open');
  const at = openStack.indexOf(name);
  if (at >= 0) openStack.splice(at, 1);
  if (w.onClose) w.onClose();
  // Focus goes back where it was before the window opened.
  if (w.opener && document.contains(w.opener)) w.opener.focus();
  w.opener = null;
  return true;
}
export function isOpen(name) {
  const w = windows.get(name);
  return !!w && w.node.classList.contains('open');
}

// Tab and Shift+Tab stay inside the window on top.
document.addEventListener('keydown', (e) => {
  if (e.key !== 'Tab' || !openStack.length) return;
  const top = windows.get(openStack[openStack.length - 1]);
  if (!top || !top.node.classList.contains('open')) return;
  const list = focusables(top.node);
  if (!list.length) return;
  const first = list[0];
  const last = list[list.length - 1];
  const active = document.activeElement;
  if (!top.node.contains(active)) {
    e.preventDefault();
    (e.shiftKey ? last : first).focus();
  } else if (e.shiftKey && active === first) {
    e.preventDefault();
    last.focus();
  } else if (!e.shiftKey && active === last) {
    e.preventDefault();
    first.focus();
  }
});
