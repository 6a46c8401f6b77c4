// Short keyboard paths on the main page: the skip link lands on the grid's
// row, Alt+N opens a new entry from anywhere outside a window, and a row's
// status button is reached with the arrows from its row instead of being a
// Tab stop of its own.
import { $ } from './common.js';
import { selectRow } from './grid.js';

const body = $('#grid-body');

function gridStop() {
  if (!body) return null;
  return body.querySelector('tr[data-id][tabindex="0"]') || body.querySelector('tr[data-id]');
}

function statusButtonOf(row) { return row ? row.querySelector('.c-status button') : null; }

function siblingRow(row, step) {
  let next = step > 0 ? row.nextElementSibling : row.previousElementSibling;
  while (next && !next.matches('tr[data-id]')) next = step > 0 ? next.nextElementSibling : next.previousElementSibling;
  return next;
}

export function initKeyboard() {
  const skip = $('.skip-link');
  if (skip) {
    skip.addEventListener('click', (e) => {
      const row = gridStop();
      if (!row) return;
      e.preventDefault();
      selectRow(row);
      row.focus();
      row.scrollIntoView({ block: 'nearest' });
    });
  }

  document.addEventListener('keydown', (e) => {
    if (!e.altKey || e.ctrlKey || e.metaKey || e.shiftKey || (e.key !== 'n' && e.key !== 'N')) return;
    if (document.querySelector('.win.open')) return;
    const add = $('#act-add');
    if (!add) return;
    e.preventDefault();
    add.click();
  });

  if (!body) return;
  body.addEventListener('keydown', (e) => {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    const row = e.target.closest && e.target.closest('tr[data-id]');
    if (!row) return;
    const onButton = e.target !== row && e.target.closest('.c-status');
    if (e.target === row && e.key === 'ArrowRight') {
      const button = statusButtonOf(row);
      if (!button) return;
      e.preventDefault();
      button.focus();
    } else if (onButton && e.key === 'ArrowLeft') {
      e.preventDefault();
      row.focus();
    } else if (onButton && (e.key === 'ArrowDown' || e.key === 'ArrowUp')) {
      const next = siblingRow(row, e.key === 'ArrowDown' ? 1 : -1);
      const button = statusButtonOf(next);
      if (!button) return;
      e.preventDefault();
      selectRow(next);
      button.focus();
      next.scrollIntoView({ block: 'nearest' });
    }
  });
}
