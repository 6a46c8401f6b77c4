// "Highlight rows" marks the overdue entries of the grid. The switch acts at
// once, without filtering again, and is remembered in a cookie that the server
// reads when it draws the page (so the marking is right before any script runs).
import { $ } from './common.js';
import { showMessage } from './feedback.js';

const COOKIE = 'varlo_destacar';
const ONE_YEAR = 365 * 24 * 3600;

export function initVencidos() {
  const form = $('#filter-form');
  const box = form && form.elements.destacar_linhas;
  if (!box) return;
  const words = $('#vencidos-textos');
  box.addEventListener('change', () => {
    document.body.classList.toggle('destacar-vencidos', box.checked);
    document.cookie = `${COOKIE}=${box.checked ? '1' : '0'}; Path=/; Max-Age=${ONE_YEAR}; SameSite=Lax`;
    if (words) showMessage(box.checked ? words.dataset.on : words.dataset.off, 'ok');
  });
}
