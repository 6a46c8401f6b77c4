// The main page's writing forms are posted in the background, so that the page
// can say what each one did. The server answers with JSON
// ({ ok, message, location, id?, inFilter?, pagina? } or { ok: false, message,
// field?, fieldMessage? }). On success the message waits for the reloaded page;
// on a refusal or a failure the message says why, the field at fault is marked
// and the window stays open with what was typed. Nothing is announced as done
// unless the server said it was.
import { $$, el, t } from './common.js';
import { showMessage, messageAfterReload } from './feedback.js';

const forms = new Map();  // form -> { check, prepare, accepts }

// "Nothing was changed: <reason>".
export function failedText(reasonKey) {
  return t('msg_action_failed').replace(':reason', t(reasonKey));
}

function errorNode(field) {
  const holder = field.closest('label') || field.parentNode;
  let node = holder.querySelector(`.field-error[data-for="${CSS.escape(field.name)}"]`);
  if (!node) {
    node = el('span', { class: 'field-error', 'data-for': field.name });
    holder.append(node);
  }
  return node;
}

export function showFieldError(form, name, message) {
  const field = form.elements[name];
  if (!field || !field.name) return;
  field.setAttribute('aria-invalid', 'true');
  const node = errorNode(field);
  node.textContent = message;
  node.hidden = false;
}

export function clearFieldErrors(form) {
  for (const node of $$('.field-error', form)) { node.hidden = true; node.textContent = ''; }
  for (const field of $$('[aria-invalid]', form)) field.removeAttribute('aria-invalid');
}

// The form's fields as the browser would post them, with the button that
// submitted it.
function formParams(form, submitter) {
  let data;
  try { data = new FormData(form, submitter || undefined); } catch { data = new FormData(form); }
  const params = new URLSearchParams();
  for (const [name, value] of data) if (typeof value === 'string') params.append(name, value);
  return params;
}

function setBusy(form, busy) {
  for (const button of $$('button[type="submit"], button:not([type])', form)) button.disabled = busy;
  form.setAttribute('aria-busy', busy ? 'true' : 'false');
}

// Posts the fields and reads the server's JSON answer; a post that gets no
// readable answer reads as a failure that says so.
export async function postForAnswer(action, params) {
  try {
    const res = await fetch(action, {
      method: 'POST', body: params, credentials: 'same-origin', headers: { Accept: 'application/json' },
    });
    return await res.json();
  } catch {
    return { ok: false, message: t('msg_no_answer') };
  }
}

async function submit(form, submitter, { check, prepare }) {
  clearFieldErrors(form);
  const problems = check ? check(form) : [];
  if (problems.length) {
    for (const p of problems) showFieldError(form, p.field, p.message);
    showMessage(failedText('reason_invalid_fields'), 'error');
    form.elements[problems[0].field]?.focus();
    return;
  }
  const params = formParams(form, submitter);
  if (prepare) prepare(params);
  setBusy(form, true);
  const answer = await postForAnswer(form.action, params);
  setBusy(form, false);
  if (!answer || !answer.ok) {
    if (answer && answer.field) {
      showFieldError(form, answer.field, answer.fieldMessage || answer.message);
      form.elements[answer.field]?.focus();
    }
    showMessage((answer && answer.message) || t('msg_no_answer'), 'error');
    return;
  }
  messageAfterReload(answer.message, 'ok', { entryId: answer.id, inFilter: answer.inFilter, pagina: answer.pagina });
  window.location.assign(answer.location || window.location.href);
}

// options: check(form) -> [{ field, message }] of what the page itself refuses;
// prepare(params) adjusts what is posted; accepts(form) -> false leaves a post
// to the browser (a form shared with actions that answer otherwise).
export function postInBackground(form, options = {}) {
  if (form) forms.set(form, options);
}

// Runs after the forms' own submit listeners (which set their return address).
document.addEventListener('submit', (e) => {
  const form = e.target;
  const options = forms.get(form);
  if (!options || e.defaultPrevented) return;
  if (options.accepts && !options.accepts(form)) return;
  e.preventDefault();
  submit(form, e.submitter, options);
});

// The confirmations of an entry and the master-data windows; the entry form
// registers itself (entry.js) with its amount checks.
export function initFormPosts() {
  const byId = (id) => document.getElementById(id);
  // The delete dialog also serves boxes, categories and users, whose deletes
  // answer with their own window.
  postInBackground(byId('delete-form'), { accepts: (f) => new URL(f.action).pathname === '/fluxo/excluir' });
  postInBackground(byId('restore-form'));
  postInBackground(byId('status-form'));
  postInBackground(byId('conta-form'));
  postInBackground(byId('plano-form'));
  postInBackground(byId('usuario-form'));
}
