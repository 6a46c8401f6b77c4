// The bank statement window (templates/index/statement.html): the chosen file
// and box go to /extrato/previa, which answers the detected layout, the
// proposed columns and the lines as they will be stored; every correction
// asks for a new preview; confirming sends the same file with the choices to
// /extrato/importar. Nothing is written before that. Texts from the server and
// from the file are always shown as text.
import { $, $$, el, registerWindow } from './common.js';
import { showMessage } from './feedback.js';
import { refreshGrid } from './grid.js';

let form = null;
let texts = {};
let preview = null;   // the last preview answer
let userChose = false;  // the layout or the columns were changed by hand

function status(kind, text) {
  const box = $('#statement-status', form);
  box.className = 'import-status is-' + kind;
  box.replaceChildren(el('span', { class: 'import-status-text' }, text));
  box.hidden = false;
}

function clearStatus() { $('#statement-status', form).hidden = true; }

function chosenFile() { return $('#statement-file', form).files[0] || null; }

function amountMode() { return $('input[name="amount_mode"]:checked', form).value; }

function applyAmountMode() {
  const mode = amountMode();
  for (const label of $$('[data-amount]', form)) label.hidden = label.dataset.amount !== mode;
}

// The form body of both steps: the file, the box and, once the user has seen
// a preview, the layout and columns as shown.
function requestBody() {
  const body = new FormData();
  body.append('file', chosenFile());
  body.append('conta', $('#statement-box', form).value);
  if (preview && preview.format === 'csv' && userChose) {
    body.append('delimitador', $('#statement-delimiter', form).value);
    body.append('cabecalho', $('#statement-header', form).checked ? '1' : '0');
    body.append('ordem_data', $('#statement-order', form).value);
    body.append('decimal', $('#statement-decimal', form).value);
    body.append('mapeamento', '1');
    const split = amountMode() === 'split';
    for (const select of $$('select[data-column]', form)) {
      const name = select.dataset.column;
      const off = (name === 'col_valor' && split) || ((name === 'col_entrada' || name === 'col_saida') && !split);
      body.append(name, off ? '-1' : select.value);
    }
  }
  return body;
}

async function send(path, body) {
  let res;
  try {
    res = await fetch(path, { method: 'POST', body, credentials: 'same-origin', headers: { Accept: 'application/json' } });
  } catch {
    return { error: texts.network };
  }
  let answer = null;
  try { answer = await res.json(); } catch { answer = null; }
  if (!res.ok || !answer || answer.success === false) return { error: (answer && answer.error) || texts.network };
  return { answer };
}

function fillColumnSelects(columns, mapping) {
  const keys = { col_data: 'date', col_historico: 'description', col_documento: 'document', col_valor: 'amount',
    col_entrada: 'in', col_saida: 'out', col_categoria: 'category' };
  for (const select of $$('select[data-column]', form)) {
    const options = [el('option', { value: '-1' }, texts.none)];
    columns.forEach((name, i) => options.push(el('option', { value: String(i) }, name)));
    select.replaceChildren(...options);
    select.value = String(mapping[keys[select.dataset.column]] ?? -1);
  }
  const split = mapping.amount < 0 && (mapping.in >= 0 || mapping.out >= 0);
  $(`input[name="amount_mode"][value="${split ? 'split' : 'single'}"]`, form).checked = true;
  applyAmountMode();
}

function showLayout(answer) {
  $('#statement-layout', form).hidden = false;
  const ofx = answer.format === 'ofx';
  const note = $('#statement-format-note', form);
  note.hidden = !ofx;
  note.textContent = ofx ? texts.formatOfx : '';
  $('#statement-csv-layout', form).hidden = ofx;
  $('#statement-mapping', form).hidden = ofx;
  if (ofx) return;
  const layout = answer.layout;
  $('#statement-delimiter', form).value = layout.delimiter;
  $('#statement-encoding', form).textContent = layout.encoding;
  $('#statement-order', form).value = layout.date_order;
  $('#statement-decimal', form).value = layout.decimal;
  $('#statement-header', form).checked = !!layout.header;
  $('#statement-remembered', form).hidden = !answer.remembered;
  fillColumnSelects(answer.columns, answer.mapping);
}

function categorySelect(chosen) {
  const fallback = $('#statement-category', form);
  const select = fallback.cloneNode(true);
  select.removeAttribute('id');
  select.removeAttribute('name');
  select.className = 'statement-line-category';
  select.setAttribute('aria-label', texts.category);
  if (chosen > 0) {
    select.value = String(chosen);
  } else {
    select.value = fallback.value;
    select.dataset.followsDefault = '1';
    select.addEventListener('change', () => { delete select.dataset.followsDefault; }, { once: true });
  }
  return select;
}

// A cell whose value could not be read shows the file's text, marked.
function valueCell(text, problem, attrs = {}) {
  const td = el('td', attrs, problem ? problem.value : text);
  if (problem) {
    td.classList.add('cell-bad');
    td.title = texts.unreadableValue.replace(':column', problem.column).replace(':value', problem.value);
    td.append(' ', el('span', { class: 'bad-mark' }, `⚠ ${texts.markUnreadable}`));
  }
  return td;
}

function lineRow(line) {
  const unreadable = line.problems.length > 0;
  const state = unreadable ? 'unreadable' : line.duplicate ? 'duplicate' : 'new';
  const label = { new: texts.statusNew, duplicate: texts.statusDuplicate, unreadable: texts.statusUnreadable }[state];
  const include = el('input', { type: 'checkbox', class: 'statement-include', 'data-index': String(line.index), 'aria-label': `${texts.include} ${line.row}` });
  include.checked = state === 'new';
  include.disabled = state !== 'duplicate';
  // The reader lists the date's problem before the amount's.
  const dateProblem = line.date ? null : line.problems[0];
  const amountProblem = line.amount === null ? line.problems[line.problems.length - 1] : null;
  return el('tr', { 'data-index': String(line.index), class: 'is-' + state },
    el('td', {}, String(line.row)),
    el('td', {}, label),
    el('td', {}, include),
    valueCell(line.date_text, dateProblem),
    el('td', {}, line.description),
    el('td', {}, line.document),
    valueCell(line.amount_text, amountProblem, { class: 'num' }),
    el('td', {}, unreadable ? '' : categorySelect(line.category)));
}

function showPreview(answer) {
  preview = answer;
  showLayout(answer);
  const lines = answer.lines || [];
  $('#statement-rows', form).replaceChildren(...lines.map(lineRow));
  const summary = [answer.summary];
  if (answer.total > lines.length) summary.push(texts.more);
  if (answer.warning) summary.push(answer.warning);
  else if (answer.total - answer.duplicates - answer.unreadable === 0) summary.push(texts.nothing);
  $('#statement-summary', form).textContent = summary.join(' ');
  $('#statement-preview', form).hidden = false;
  $('#statement-confirm', form).hidden = false;
  $('#statement-confirm', form).disabled = !!answer.warning;
}

async function readPreview() {
  if (!chosenFile()) { status('error', texts.chooseFile); return; }
  if (!$('#statement-box', form).value) { status('error', texts.chooseBox); return; }
  status('busy', texts.reading);
  const { answer, error } = await send('/extrato/previa', requestBody());
  if (error) { status('error', error); return; }
  clearStatus();
  showPreview(answer);
}

async function confirmImport() {
  if (!preview) return;
  const choices = [];
  for (const row of $$('#statement-rows tr', form)) {
    const index = Number(row.dataset.index);
    const include = $('.statement-include', row);
    const category = $('.statement-line-category', row);
    const choice = { index };
    if (row.classList.contains('is-duplicate')) choice.incluir = include.checked;
    if (category && !category.dataset.followsDefault) choice.categoria = Number(category.value);
    choices.push(choice);
  }
  const body = requestBody();
  body.append('categoria_padrao', $('#statement-category', form).value);
  body.append('escolhas', JSON.stringify(choices));
  const button = $('#statement-confirm', form);
  button.disabled = true;
  status('busy', texts.importing);
  const { answer, error } = await send('/extrato/importar', body);
  button.disabled = false;
  if (error) { status('error', error); return; }
  const lines = [answer.message, ...answer.refused_lines.map((r) => r.message)];
  status('success', lines.join('\n'));
  const again = el('button', { type: 'button', class: 'vbtn vbtn-small statement-again' }, texts.again);
  again.addEventListener('click', () => {
    reset();
    $('#statement-file', form).value = '';
    $('#statement-file', form).focus();
  });
  $('#statement-status', form).append(again);
  showMessage(answer.message, 'ok');
  button.hidden = true;
  preview = null;
  refreshGrid().catch(() => { /* the entries are stored; the grid shows them on the next load */ });
}

function reset() {
  preview = null;
  userChose = false;
  $('#statement-layout', form).hidden = true;
  $('#statement-preview', form).hidden = true;
  $('#statement-confirm', form).hidden = true;
  $('#statement-rows', form).replaceChildren();
  clearStatus();
}

export function initStatement() {
  form = $('#statement-form');
  if (!form) return;
  const d = form.dataset;
  texts = {
    reading: d.reading, importing: d.importing, network: d.network, chooseFile: d.chooseFile, chooseBox: d.chooseBox,
    none: d.none, statusNew: d.statusNew, statusDuplicate: d.statusDuplicate, statusUnreadable: d.statusUnreadable,
    unreadableValue: d.unreadableValue, markUnreadable: d.markUnreadable, nothing: d.nothing, more: d.more,
    formatOfx: d.formatOfx, again: d.again,
    include: $('#statement-table thead th:nth-child(3)', form).textContent,
    category: $('#statement-table thead th:nth-child(8)', form).textContent,
  };
  $('#statement-read', form).addEventListener('click', () => { reset(); readPreview(); });
  $('#statement-refresh', form).addEventListener('click', () => { userChose = true; readPreview(); });
  $('#statement-file', form).addEventListener('change', reset);
  $('#statement-box', form).addEventListener('change', reset);
  // Any change of the layout or the columns asks for a new preview at once.
  for (const control of $$('#statement-csv-layout select, #statement-csv-layout input, select[data-column]', form)) {
    control.addEventListener('change', () => { userChose = true; readPreview(); });
  }
  for (const radio of $$('input[name="amount_mode"]', form)) {
    radio.addEventListener('change', () => { applyAmountMode(); userChose = true; readPreview(); });
  }
  // A new default category applies to the lines that have none of their own.
  $('#statement-category', form).addEventListener('change', () => {
    for (const select of $$('.statement-line-category[data-follows-default]', form)) select.value = $('#statement-category', form).value;
  });
  $('#statement-confirm', form).addEventListener('click', confirmImport);
  form.addEventListener('submit', (event) => event.preventDefault());
  registerWindow('statement', $('#modal-statement'), { onOpen: reset });
}
