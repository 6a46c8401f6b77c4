// The filter panel: the four date shortcuts filled from the browser's clock,
// and the two deleted-entry boxes that exclude each other. Nothing is sent
// until the filter button is pressed.
import { $, today, weekBounds, monthBounds } from './common.js';

const DATE_FIELDS = ['periodo_mov_ini', 'periodo_mov_fim', 'periodo_cad_ini', 'periodo_cad_fim',
  'periodo_oco_ini', 'periodo_oco_fim', 'periodo_atu_ini', 'periodo_atu_fim'];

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
  for (const box of boxes) {
    box.addEventListener('change', () => {
      if (!box.checked) return;
      for (const other of boxes) if (other !== box) other.checked = false;
      const dates = shortcutDates(box.dataset.shortcut);
      for (const name of DATE_FIELDS) form.elements[name].value = dates[name] || '';
    });
  }
  const mostrar = form.elements.mostrar_excluidos;
  const somente = form.elements.somente_excluidos;
  mostrar.addEventListener('change', () => { if (mostrar.checked) somente.checked = false; });
  somente.addEventListener('change', () => { if (somente.checked) mostrar.checked = false; });
  // A new filter starts again from the first page.
  form.addEventListener('submit', () => { form.elements.pagina.value = '1'; });
}
