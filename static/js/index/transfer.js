// The transfer window (templates/index/transfer.html): money from one cash box
// to another, written by the server as two linked entries. The server reads
// the amount with the shared rule and names the field at fault.
import { $, today, currentAddress, registerWindow, openWindow } from './common.js';
import { postInBackground, clearFieldErrors } from './form_post.js';

const form = $('#transfer-form');

function resetForm() {
  form.reset();
  clearFieldErrors(form);
  form.elements.data.value = today();
  form.elements.redirect.value = currentAddress();
}

export function openTransfer() { openWindow('transfer'); }

export function initTransfer() {
  if (!form) return;
  registerWindow('transfer', $('#modal-transfer'), { onOpen: resetForm });
  form.addEventListener('submit', () => { form.elements.redirect.value = currentAddress(); });
  form.addEventListener('input', (e) => { if (e.target.getAttribute('aria-invalid')) clearFieldErrors(form); });
  postInBackground(form);
  $('#act-transfer')?.addEventListener('click', openTransfer);
  // Alt+T opens it from anywhere outside a window, as Alt+N opens a new entry.
  document.addEventListener('keydown', (e) => {
    if (!e.altKey || e.ctrlKey || e.metaKey || e.shiftKey || (e.key !== 't' && e.key !== 'T')) return;
    if (document.querySelector('.win.open')) return;
    e.preventDefault();
    openTransfer();
  });
}
