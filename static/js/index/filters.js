// The filter panel: the four date shortcuts filled from the browser's clock,
// and the two deleted-entry boxes that exclude each other. Nothing is sent
// until the filter button is pressed.
import { $, t, pageData, today, weekBounds, monthBounds } from './common.js';
import { parseAmount } from '../amount.js';
import { showFieldError, clearFieldErrors } from './form_post.js';

function shortcutDates(kind) {
  const d = today();
  switch (kind) {
    case 'today': return { periodo_mov_ini: d, periodo_mov_fim: d };
    case 'week': { const [ini, fim] = weekBounds(new Date()); return { periodo_mov_ini: ini, periodo_mov_fim: fim }; }
    case 'month': { const [ini, fim] = monthBounds(new Date()); return { periodo_mov_ini: ini, periodo_mov_fim: fim }; }
    case 'created': return { periodo_cad_ini: d, periodo_cad_fim: d };
    default: return null;
  }
}

export function initFilters() {
  const form = $('#filter-form');
  if (!form) return;
  const boxes = Array.from(form.querySelectorAll('input[data-shortcut]'));
  // A shortcut sets its own dates and clears every other date of the panel.
  const dateFields = Array.from(form.querySelectorAll('input[type="date"]'));
  for (const box of boxes) {
    box.addEventListener('change', () => {
      if (!box.checked) return;
      for (const other of boxes) if (other !== box) other.checked = false;
      const dates = shortcutDates(box.dataset.shortcut);
      for (const field of dateFields) field.value = dates[field.name] || '';
    });
  }
  const mostrar = form.elements.mostrar_excluidos;
  const somente = form.elements.somente_excluidos;
  mostrar.addEventListener('change', () => { if (mostrar.checked) somente.checked = false; });
  somente.addEventListener('change', () => { if (somente.checked) mostrar.checked = false; });
  // A new filter starts again from the first page. An amount the page
  // language cannot read keeps the filter from being sent, and says why.
  form.addEventListener('submit', (e) => {
    clearFieldErrors(form);
    const refused = ['valor_de', 'valor_ate'].filter((name) => {
      const r = parseAmount(pageData.lang, form.elements[name].value);
      if (r.ok || r.error === 'empty') return false;
      showFieldError(form, name, t('amount_error_' + r.error));
      return true;
    });
    if (refused.length) {
      e.preventDefault();
      form.classList.add('open');
      form.elements[refused[0]].focus();
      return;
    }
    form.elements.pagina.value = '1';
  });
  // On a narrow screen the panel folds away behind its toggle.
  const toggle = $('#filters-toggle');
  if (toggle) {
    toggle.addEventListener('click', () => {
      const open = form.classList.toggle('open');
      toggle.setAttribute('aria-expanded', open ? 'true' : 'false');
    });
  }
}
