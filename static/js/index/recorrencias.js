// The recurring entries window (templates/index/recorrencias.html): the form
// of a schedule, the table's edit, pause/resume and delete buttons, and the
// horizon setting. Every form is posted in the background and its outcome shown.
import { $, $$, registerWindow, openWindow, closeWindow, isOpen, pageData } from './common.js';
import { parseAmount, formatAmountForEditing } from '../amount.js';
import { postInBackground, clearFieldErrors } from './form_post.js';

const dataNode = document.getElementById('recorrencias-data');
const data = dataNode ? JSON.parse(dataNode.textContent) : { recorrencias: [], texts: {} };
const text = (key) => (data.texts && data.texts[key]) || pageData.texts?.[key] || key;

// The day field for monthly schedules, the interval for the others.
function showFrequency(form) {
  const freq = form.elements.periodicidade.value;
  for (const node of $$('[data-freq]', form)) node.hidden = node.dataset.freq !== freq;
}

function resetForm(form) {
  form.reset();
  clearFieldErrors(form);
  form.elements.codigorecorrencia.value = '';
  form.elements.pausada.value = '0';
  form.elements.inicio.value = pageData.today || form.elements.inicio.defaultValue;
  $('#recorrencia-form-title').textContent = text('recurring_form_new');
  showFrequency(form);
}

function loadForm(form, r) {
  resetForm(form);
  const f = form.elements;
  f.codigorecorrencia.value = r.codigorecorrencia;
  f.pausada.value = r.pausada ? '1' : '0';
  f.historico.value = r.historico;
  f.numerodocumento.value = r.numerodocumento;
  f.codigocontas.value = String(r.codigocontas);
  f.codigoplanodecontas.value = String(r.codigoplanodecontas);
  f.valor.value = formatAmountForEditing(pageData.lang, r.valor);
  for (const radio of form.querySelectorAll('input[name="tipo"]')) radio.checked = radio.value === r.tipo;
  f.periodicidade.value = r.periodicidade;
  if (r.dia) f.dia.value = r.dia;
  if (r.intervalo) f.intervalo.value = r.intervalo;
  f.inicio.value = r.inicio;
  f.fim.value = r.fim || '';
  $('#recorrencia-form-title').textContent = text('recurring_form_edit');
  showFrequency(form);
  f.historico.focus();
}

// What the page refuses before posting: the amount by the shared rule.
function check(form) {
  const problems = [];
  const r = parseAmount(pageData.lang, form.elements.valor.value);
  if (!r.ok) problems.push({ field: 'valor', message: text('amount_error_' + r.error) });
  else if (r.value <= 0) problems.push({ field: 'valor', message: text('recurring_amount_positive') });
  return problems;
}

export function initRecorrencias() {
  const node = $('#modal-recorrencias');
  if (!node) return;
  const form = $('#recorrencia-form');
  const acao = $('#recorrencia-acao-form');
  const excluir = $('#recorrencia-excluir-form');
  registerWindow('recorrencias', node);
  registerWindow('recorrencia_excluir', $('#modal-recorrencia-excluir'));
  form.elements.periodicidade.addEventListener('change', () => showFrequency(form));
  $('[data-clean]', form).addEventListener('click', () => { resetForm(form); form.elements.historico.focus(); });
  showFrequency(form);
  postInBackground(form, { check });
  postInBackground(acao);
  postInBackground(excluir);
  postInBackground($('#recorrencia-horizonte-form'));

  $('tbody', node).addEventListener('click', (e) => {
    const button = e.target.closest('[data-edit], [data-pause], [data-remove]');
    if (!button) return;
    const record = data.recorrencias[Number(button.closest('tr').dataset.index)];
    if (!record) return;
    if (button.hasAttribute('data-edit')) return loadForm(form, record);
    if (button.hasAttribute('data-pause')) {
      acao.elements.codigorecorrencia.value = record.codigorecorrencia;
      acao.elements.pausada.value = button.dataset.pause;
      acao.requestSubmit();
      return;
    }
    excluir.elements.codigorecorrencia.value = record.codigorecorrencia;
    $('#recorrencia-excluir-msg').textContent = text('recurring_confirm_delete').replace(':name', record.historico);
    openWindow('recorrencia_excluir');
  });

  // Escape closes the topmost of the two, before the page's other windows.
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape') return;
    for (const name of ['recorrencia_excluir', 'recorrencias']) {
      if (isOpen(name)) {
        closeWindow(name);
        e.preventDefault();
        e.stopImmediatePropagation();
        return;
      }
    }
  });

  // A save reloads the page with the window asked open again.
  const address = new URL(window.location.href);
  if (address.searchParams.get('modal_recorrencias') === '1') openWindow('recorrencias');
}
