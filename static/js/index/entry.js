// The entry form (new, edit, copy) and the delete, restore and status
// dialogs, with the action bar and the grid's status controls that open them.
import { $, t, el, today, currentAddress, brMoney, displayDate, fillDetails,
  registerWindow, openWindow, closeWindow } from './common.js';
import { selectedOrFirst, initGrid } from './grid.js';

const entryForm = $('#entry-form');
const deleteForm = $('#delete-form');
const restoreForm = $('#restore-form');
const statusForm = $('#status-form');

function amount(text) { const n = Number(text); return Number.isFinite(n) ? n : 0; }
function fixedOrEmpty(text) { const n = amount(text); return n > 0 ? n.toFixed(2) : ''; }
function dateOnly(text) { return (text || '').slice(0, 10); }
const isDeleted = (row) => row.dataset.excluido === '1';

// "R$ 12,50" of the income, else of the expense, when one is above zero.
function valueLine(row) {
  const entrada = amount(row.dataset.entrada);
  const saida = amount(row.dataset.saida);
  if (entrada > 0) return ['Valor', 'R$ ' + brMoney(entrada)];
  if (saida > 0) return ['Valor', 'R$ ' + brMoney(saida)];
  return null;
}

// ---- entry form ----
function setMode(mode) {
  const f = entryForm;
  const title = mode === 'edit' ? t('modal_mov_title_edit')
    : mode === 'copy' ? t('modal_mov_title_new') + ' (Cópia)' : t('modal_mov_title_new');
  $('#entry-title').textContent = title;
  $('#entry-save').hidden = mode === 'copy';
  $('#entry-save-copy').hidden = mode !== 'copy';
  $('#entry-delete').hidden = mode !== 'edit';
  f.dataset.mode = mode;
  f.elements.redirect.value = currentAddress();
}

function resetNew() {
  const f = entryForm;
  f.reset();
  f.elements.codigofluxo.value = '';
  f.elements.datamovimento.value = today();
  f.elements.dataocorrencia.value = today();
  delete f.dataset.rowId;
  setMode('new');
}

function fillFromRow(row, mode) {
  const f = entryForm;
  f.reset();
  const d = row.dataset;
  f.elements.codigocontas.value = d.caixa === '0' ? '' : d.caixa;
  f.elements.codigoplanodecontas.value = d.plano === '0' ? '' : d.plano;
  f.elements.numerodocumento.value = d.doc || '';
  f.elements.historico.value = d.hist || '';
  f.elements.observacao.value = d.obs || '';
  f.elements.valorentrada.value = fixedOrEmpty(d.entrada);
  f.elements.valorsaida.value = fixedOrEmpty(d.saida);
  f.elements.confirmacao.checked = d.confirmacao === '1';
  let mov = dateOnly(d.datamov);
  let oco = dateOnly(d.dataoco);
  if (mode === 'copy') {
    mov = mov || today();
    oco = oco || today();
  }
  f.elements.datamovimento.value = mov;
  f.elements.dataocorrencia.value = oco;
  f.elements.codigofluxo.value = mode === 'edit' ? d.id : '';
  f.dataset.rowId = d.id;
  setMode(mode);
}

function openNew() { openWindow('entry', 'new'); }
function openEdit(row) {
  if (!row) return;
  if (isDeleted(row)) return openRestore(row, t('already_deleted_edit'));
  openWindow('entry', 'edit', row);
}
function openCopy(row) { if (row) openWindow('entry', 'copy', row); }

// ---- shared delete dialog ----
// options: action, fields (hidden values to set), message (text or node), details (label/value pairs)
export function openDeleteDialog({ action, fields = {}, message, details = [] }) {
  const f = deleteForm;
  for (const name of ['id', 'codigocontas', 'codigo', 'excluir_conta', 'excluir_usuario', 'excluir_plano']) {
    f.elements[name].value = fields[name] ?? '';
  }
  f.elements.redirect.value = currentAddress();
  f.action = action;
  $('#delete-msg').replaceChildren(message instanceof Node ? message : String(message ?? ''));
  fillDetails($('#delete-details'), details);
  openWindow('delete');
}

function openDeleteEntry(row) {
  if (!row) return;
  if (isDeleted(row)) return openRestore(row, t('already_deleted_del'));
  const doc = row.dataset.doc || 'sem documento';
  const message = el('span', {}, t('confirm_delete_msg') + ' ', el('b', {}, doc), '?');
  openDeleteDialog({
    action: '/fluxo/excluir',
    fields: { id: row.dataset.id },
    message,
    details: [
      [t('field_movement_date'), displayDate(row.dataset.datamov)],
      valueLine(row),
      row.dataset.hist ? [t('field_history'), row.dataset.hist] : null,
    ],
  });
}

// ---- restore dialog ----
function openRestore(row, message) {
  const f = restoreForm;
  f.elements.id.value = row.dataset.id;
  f.elements.redirect.value = currentAddress();
  $('#restore-msg').textContent = message || t('confirm_restore_msg');
  fillDetails($('#restore-details'), [
    [t('field_doc_number'), row.dataset.doc || ''],
    [t('field_movement_date'), displayDate(row.dataset.datamov)],
    valueLine(row),
    row.dataset.hist ? [t('field_history'), row.dataset.hist] : null,
  ]);
  openWindow('restore');
}

// ---- status dialog ----
function statusBadge(cleared) {
  return el('span', { class: 'status-badge ' + (cleared ? 'cleared' : 'open') }, t(cleared ? 'cleared' : 'open'));
}

function signedValue(row) {
  const entrada = amount(row.dataset.entrada);
  const saida = amount(row.dataset.saida);
  if (entrada > 0) return el('span', { class: 'val-in' }, '+ R$ ' + brMoney(entrada));
  if (saida > 0) return el('span', { class: 'val-out' }, '- R$ ' + brMoney(saida));
  return el('span', { class: 'val-zero' }, 'R$ 0,00');
}

function openStatus(row) {
  const cleared = row.dataset.confirmacao === '1';
  const f = statusForm;
  f.elements.id.value = row.dataset.id;
  f.elements.acao.value = cleared ? 'estornar' : 'baixar';
  f.elements.redirect.value = currentAddress();
  $('#status-title').textContent = t(cleared ? 'confirm_reverse_title' : 'confirm_settle_title') + ' #' + row.dataset.id;
  $('#status-msg').textContent = t(cleared ? 'confirm_reverse_msg' : 'confirm_settle_msg');
  const icon = $('#status-icon');
  icon.className = 'confirm-icon ' + (cleared ? 'reverse' : 'settle');
  icon.replaceChildren(el('i', { class: cleared ? 'fa-solid fa-rotate-left' : 'fa-solid fa-circle-check' }));
  const button = $('#status-confirm');
  button.className = 'vbtn ' + (cleared ? 'vbtn-reverse' : 'vbtn-settle');
  button.textContent = t(cleared ? 'btn_confirm_reverse' : 'btn_confirm_settle');
  const change = el('span', {}, statusBadge(cleared), ' → ', statusBadge(!cleared));
  fillDetails($('#status-details'), [
    [t('document'), row.dataset.doc || ''],
    ['Valor', signedValue(row)],
    [t('field_movement_date'), displayDate(row.dataset.datamov)],
    [t('field_due_date'), displayDate(row.dataset.dataoco)],
    [t('col_cash_box'), row.dataset.caixaNome || ''],
    [t('col_account'), row.dataset.cont || ''],
    [t('field_history'), row.dataset.hist || ''],
    [t('situation'), change],
  ]);
  openWindow('status');
}

export function initEntry() {
  registerWindow('entry', $('#modal-entry'), {
    onOpen(mode = 'new', row) {
      if (mode === 'new' || !row) resetNew();
      else fillFromRow(row, mode);
    },
  });
  registerWindow('delete', $('#modal-delete'));
  registerWindow('restore', $('#modal-restore'));
  const statusNode = $('#modal-status');
  registerWindow('status', statusNode);
  // A click beside the status dialog's box dismisses it.
  statusNode.addEventListener('click', (e) => { if (e.target === statusNode) closeWindow('status'); });

  entryForm.addEventListener('submit', () => { entryForm.elements.redirect.value = currentAddress(); });
  $('#entry-new').addEventListener('click', resetNew);
  $('#entry-delete').addEventListener('click', () => {
    const row = document.querySelector(`#grid-body tr[data-id="${CSS.escape(entryForm.dataset.rowId || '')}"]`);
    if (row) openDeleteEntry(row);
  });
  for (const form of [deleteForm, restoreForm, statusForm]) {
    form.addEventListener('submit', () => { form.elements.redirect.value = currentAddress(); });
  }

  $('#act-add').addEventListener('click', openNew);
  $('#act-edit').addEventListener('click', () => openEdit(selectedOrFirst()));
  $('#act-copy').addEventListener('click', () => openCopy(selectedOrFirst()));
  $('#act-delete').addEventListener('click', () => openDeleteEntry(selectedOrFirst()));

  initGrid({ onRowOpen: openEdit });
  $('#grid-body')?.addEventListener('click', (e) => {
    const control = e.target.closest('.st');
    if (!control) return;
    e.stopPropagation();
    const row = control.closest('tr[data-id]');
    if (control.dataset.status === 'restore') openRestore(row);
    else openStatus(row);
  });
}

