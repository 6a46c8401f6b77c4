// After a reload that follows a save, the entry it wrote is brought into view
// and marked for a moment, loading the further pages of the grid it stands on.
import { pageData } from './common.js';
import { loadNextPage, selectRow } from './grid.js';

// Beyond this many pages the entry is left where it is: loading them all would
// cost more than scrolling to it.
const MAX_PAGES = 50;
const HIGHLIGHT_MS = 6000;

const findRow = (id) => document.querySelector(`#grid-body tr[data-id="${CSS.escape(String(id))}"]`);

export async function bringIntoView(id, pagina) {
  let row = findRow(id);
  const current = Number(pageData.pagina) || 1;
  // Up to one page past the one the server named: rows of equal sort keys may
  // fall on either side of a page's end.
  const last = pagina ? Math.min(Number(pagina) + 1, MAX_PAGES) : current;
  for (let page = current; !row && page < last; page += 1) {
    await loadNextPage();
    row = findRow(id);
  }
  if (!row) return null;
  selectRow(row);
  row.scrollIntoView({ block: 'center' });
  // The keyboard goes on from the entry just written, unless a window took the focus.
  if (!document.querySelector('.win.open')) row.focus({ preventScroll: true });
  row.classList.add('row-highlight');
  setTimeout(() => row.classList.remove('row-highlight'), HIGHLIGHT_MS);
  return row;
}

// left: what the previous page left for this one (feedback.js).
export function initHighlight(left) {
  if (left && left.entryId && left.inFilter !== false) bringIntoView(left.entryId, left.pagina);
}
