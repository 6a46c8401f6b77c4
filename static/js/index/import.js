// The import window (templates/index/import.html), for administrators: sends
// an Access database or a CSV file (or names the legacy database in the data
// folder) to /importar_fluxo and shows what came back, always as text.
import { $, $$, el, registerWindow, closeWindow } from './common.js';
import { showMessage } from './feedback.js';
import { refreshGrid } from './grid.js';

// The most file data one request may carry.
const UPLOAD_LIMIT = 100 * 1024 * 1024;

let form = null;
let texts = {};

function uploadMode() {
  const chosen = $('input[name="source_mode"]:checked', form);
  return !chosen || chosen.value !== 'existing';
}

// "existing" hides the file field and makes it optional; "upload" shows it and requires it.
function applySourceMode() {
  const upload = uploadMode();
  $('#import-file-box', form).hidden = !upload;
  $('#import-file', form).required = upload;
  $('#import-use-existing', form).value = upload ? '0' : '1';
}

function startButton(label, disabled = false) {
  const button = $('#import-start', form);
  button.disabled = disabled;
  button.replaceChildren(label);
  return button;
}

function status(kind, ...children) {
  const box = $('#import-status', form);
  box.className = 'import-status is-' + kind;
  box.replaceChildren(...children);
  box.hidden = false;
  return box;
}

function closeButton() {
  const button = el('button', { type: 'button', class: 'vbtn vbtn-small import-close' }, texts.closeForm);
  button.addEventListener('click', () => closeWindow('import'));
  return button;
}

function showFailure(title, message) {
  status('error', el('strong', {}, title), ' ', el('span', { class: 'import-status-text' }, message));
  startButton(texts.retry);
  showMessage(`${title} ${message}`, 'error');
}

function showSuccess(answer) {
  const read = Number(answer.read_count) || 0;
  const written = Number(answer.inserted_count) || 0;
  status('success', el('strong', {}, texts.success), ' ', el('span', { class: 'import-status-text' }, answer.message || ''),
    el('span', { class: 'import-totals' }, `${texts.totalRead} ${read} | ${texts.totalWritten} ${written}`),
    closeButton());
  startButton(texts.start);
  showMessage(answer.message || texts.success, 'ok');
  refreshGrid().catch(() => { /* the import stands; the grid shows it on the next load */ });
}

async function confirmReplace(tableName, fileName) {
  const dot = fileName.lastIndexOf('.');
  const query = new URLSearchParams({ table_name: tableName, ext: dot >= 0 ? fileName.slice(dot).toLowerCase() : '' });
  let question = null;
  try {
    const res = await fetch('/importar_fluxo/confirmacao?' + query, { credentials: 'same-origin', headers: { Accept: 'application/json' } });
    const answer = await res.json();
    question = res.ok ? answer.confirm : null;
  } catch { question = null; }
  if (!question) {
    showFailure(texts.network, texts.errorDefault);
    return false;
  }
  return window.confirm(question);
}

async function startImport(event) {
  event.preventDefault();
  const upload = uploadMode();
  const file = $('#import-file', form).files[0];
  if (upload && !file) {
    window.alert(texts.selectFile);
    return;
  }
  if (upload && file.size > UPLOAD_LIMIT) {
    showFailure(texts.error, texts.tooLarge);
    return;
  }
  const body = new FormData();
  if (upload) {
    body.append('file', file);
    body.append('use_existing', '0');
  } else {
    body.append('use_existing', '1');
  }
  const replace = $('input[name="replace_all"]', form).checked;
  const tableName = $('#import-table', form).value || 'todas';
  body.append('replace_all', replace ? '1' : '0');
  body.append('table_name', tableName);

  // Replacing empties whole tables: the server says which and how many
  // records they hold, and nothing is sent unless the user agrees.
  if (replace && !(await confirmReplace(tableName, upload ? file.name : 'parvel.mdb'))) {
    status('busy', texts.cancelled);
    startButton(texts.start);
    return;
  }

  startButton(el('span', {}, el('i', { class: 'fa-solid fa-spinner fa-spin', 'aria-hidden': 'true' }), ' ', texts.processing), true);
  status('busy', el('i', { class: 'fa-solid fa-spinner fa-spin', 'aria-hidden': 'true' }), ' ', texts.processing);

  let res;
  try {
    res = await fetch('/importar_fluxo?ajax=1', {
      method: 'POST', body, credentials: 'same-origin', headers: { 'X-Requested-With': 'XMLHttpRequest' },
    });
  } catch (err) {
    showFailure(texts.network, err && err.message ? err.message : String(err));
    return;
  }
  let answer = null;
  try { answer = await res.json(); } catch { answer = null; }
  if (res.ok && answer && answer.success === true) showSuccess(answer);
  else showFailure(texts.error, (answer && answer.error) || texts.errorDefault);
}

export function initImport() {
  form = $('#import-form');
  if (!form) return;
  const d = form.dataset;
  texts = {
    selectFile: d.selectFile, tooLarge: d.tooLarge, processing: d.processing, start: d.start, retry: d.retry,
    success: d.success, error: d.error, errorDefault: d.errorDefault, network: d.network, closeForm: d.closeForm,
    totalRead: d.totalRead, totalWritten: d.totalWritten, cancelled: d.cancelled,
  };
  // The outcome of a plain form post that brought the page back stays on show
  // the first time the window opens.
  let keepServerStatus = !$('#import-status', form).hidden;
  for (const close of $$('.import-close', form)) close.addEventListener('click', () => closeWindow('import'));
  for (const radio of $$('input[name="source_mode"]', form)) radio.addEventListener('change', applySourceMode);
  applySourceMode();
  form.addEventListener('submit', startImport);

  registerWindow('import', $('#modal-import'), {
    onOpen() {
      if (!keepServerStatus) $('#import-status', form).hidden = true;
      keepServerStatus = false;
      startButton(texts.start);
    },
  });
}
