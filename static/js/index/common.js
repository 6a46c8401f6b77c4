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

// Label/value lines of a confirmation dialog's details block.
export function fillDetails(container, lines) {
  container.replaceChildren(...lines.filter(Boolean).map(([label, value]) =>
    el('div', { class: 'drow' }, el('span', { class: 'dlabel' }, label), el('span', { class: 'dvalue' }, value))));
}

// ---- windows ----
// name -> { node, onClose }. A window is open while its node has the class "open".
const windows = new Map();

export function registerWindow(name, node, { onOpen, onClose } = {}) {
  if (!node) return;
  windows.set(name, { node, onOpen, onClose });
  for (const closer of $$('[data-close]', node)) closer.addEventListener('click', () => closeWindow(name));
}
export function openWindow(name, ...args) {
  const w = windows.get(name);
  if (!w) return false;
  if (w.onOpen) w.onOpen(...args);
  w.node.classList.add('open');
  return true;
}
export function closeWindow(name) {
  const w = windows.get(name);
  if (!w || !w.node.classList.contains('open')) return false;
  w.node.classList.remove('open');
  if (w.onClose) w.onClose();
  return true;
}
export function isOpen(name) {
  const w = windows.get(name);
  return !!w && w.node.classList.contains('open');
}
