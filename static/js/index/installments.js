// The installment plan window (templates/index/installments.html), opened by
// the entry form's "Installments" button with what the form already holds.
// The server computes the plan: the preview shows its answer, and saving is
// offered only for the plan previewed; any change asks for a new preview.
import { $, $$, el, today, currentAddress, registerWindow, openWindow, closeWindow } from './common.js';
import { postInBackground, postForAnswer, clearFieldErrors, showFieldError, failedText } from './form_post.js';
import { showMessage } from './feedback.js';

const form = $('#installments-form');
const previewBox = $('#installments-preview');
const saveButton = $('#installments-save');

function dropPreview() {
  previewBox.hidden = true;
  $('tbody', previewBox).replaceChildren();
  saveButton.disabled = true;
}

function syncInterval() {
  form.elements.dias.disabled = form.elements.intervalo.value !== 'dias';
}

// Box, category, description, amount, side and dates from the entry form.
function fillFrom(entry) {
  form.reset();
  clearFieldErrors(form);
  dropPreview();
  const f = form.elements;
  f.primeiro_vencimento.value = today();
  if (entry) {
    const e = entry.elements;
    f.codigocontas.value = e.codigocontas.value;
    f.codigoplanodecontas.value = e.codigoplanodecontas.value;
    f.historico.value = e.historico.value;
    f.numerodocumento.value = e.numerodocumento.value;
    f.primeiro_vencimento.value = e.dataocorrencia.value || e.datamovimento.value || today();
    const entrada = e.valorentrada.value.trim();
    const saida = e.valorsaida.value.trim();
    f.tipo.value = entrada && !saida ? 'entrada' : 'saida';
    f.valor.value = saida || entrada;
  }
  syncInterval();
  f.redirect.value = currentAddress();
}

function showPreview(answer) {
  const rows = (answer.parcelas || []).map((p) => el('tr', {},
    el('td', {}, String(p.numero)), el('td', {}, p.documento), el('td', {}, p.vencimento),
    el('td', { class: 'inst-amt' }, p.valor)));
  $('tbody', previewBox).replaceChildren(...rows);
  $('#installments-total').textContent = answer.total || '';
  previewBox.hidden = false;
  saveButton.disabled = false;
  previewBox.scrollIntoView({ block: 'end' });
  showMessage(answer.message, 'ok');
}

async function preview() {
  clearFieldErrors(form);
  dropPreview();
  const params = new URLSearchParams();
  for (const [name, value] of new FormData(form)) if (typeof value === 'string') params.append(name, value);
  params.set('previa', '1');
  const answer = await postForAnswer(form.action, params);
  if (!answer || !answer.ok) {
    if (answer && answer.field) {
      showFieldError(form, answer.field, answer.fieldMessage || answer.message);
      form.elements[answer.field]?.focus?.();
    }
    showMessage((answer && answer.message) || failedText('reason_invalid_fields'), 'error');
    return;
  }
  showPreview(answer);
  saveButton.focus();
}

export function initInstallments() {
  if (!form) return;
  registerWindow('installments', $('#modal-installments'), { onOpen: fillFrom });
  for (const radio of $$('input[name="intervalo"]', form)) radio.addEventListener('change', syncInterval);
  // Typing, choosing and ticking all fire "input"; "change" would also come
  // when the preview moves the focus away from a field just typed in.
  form.addEventListener('input', dropPreview);
  $('#installments-preview-btn').addEventListener('click', preview);
  // Enter before a preview asks for one instead of doing nothing.
  form.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || !saveButton.disabled || e.target.tagName !== 'INPUT') return;
    e.preventDefault();
    preview();
  });
  form.addEventListener('submit', () => { form.elements.redirect.value = currentAddress(); });
  postInBackground(form);
  $('#entry-installments')?.addEventListener('click', () => {
    const entry = $('#entry-form');
    closeWindow('entry');
    openWindow('installments', entry);
  });
}
