// The bank statement window in each language: a bank's CSV chosen in the
// window is read with its layout and columns proposed, previewed as it will be
// stored (with the unreadable value marked), confirmed, and seen in the grid
// with the summary; the same file again adds nothing. Then keyboard use and a
// 390 px screen with an OFX file.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startLedger, runSql, OPERADOR } from './index_support.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const ofxFile = join(here, '..', 'data', 'statements', 'banco_v1.ofx');
const PERIOD = '/?periodo_mov_ini=2026-12-01&periodo_mov_fim=2026-12-31';

const LOCALES = [
  {
    locale: 'pt-BR', lang: 'pt', file: 'extrato.csv',
    csv: 'Data;Histórico;Documento;Valor\n15/12/2026;Padaria Central;77;-89,90\n16/12/2026;PIX recebido;;1.500,00\n17/12/2026;Linha ruim;;abc\n',
    layout: { delimiter: ';', order: 'dmy', decimal: ',' },
    mapping: { col_data: '0', col_historico: '1', col_documento: '2', col_valor: '3' },
    split: false,
    first: ['15/12/2026', 'Padaria Central', '-89,90'],
    summary: /Importação do extrato concluída: 2 adicionados, 0 ignorados por já existirem, 1 recusados\./,
    again: /Importação do extrato concluída: 0 adicionados, 2 ignorados por já existirem, 1 recusados\./,
    refused: /Linha 4 recusada: 'abc' em Valor não pode ser lido\./,
  },
  {
    locale: 'en-US', lang: 'en', file: 'statement.csv',
    csv: 'Date,Description,Amount\n12/15/2026,"COFFEE, BEANS",-4.50\n12/16/2026,PAYROLL,"2,000.00"\n12/17/2026,BROKEN,12/17/2026\n',
    layout: { delimiter: ',', order: 'mdy', decimal: '.' },
    mapping: { col_data: '0', col_historico: '1', col_documento: '-1', col_valor: '2' },
    split: false,
    first: ['12/15/2026', 'COFFEE, BEANS', '-$ 4.50'],
    summary: /Statement import finished: 2 added, 0 skipped as duplicates, 1 refused\./,
    again: /Statement import finished: 0 added, 2 skipped as duplicates, 1 refused\./,
    refused: /Row 4 refused: '12\/17\/2026' in Amount cannot be read\./,
  },
  {
    locale: 'es-ES', lang: 'es', file: 'extracto.csv',
    csv: 'Fecha;Concepto;Cargo;Abono;Saldo\n15/12/2026;Recibo luz;45,30;;1.000,00\n16/12/2026;Transferencia;;200,00;1.200,00\n17/12/2026;Mal;x;;1.200,00\n',
    layout: { delimiter: ';', order: 'dmy', decimal: ',' },
    mapping: { col_data: '0', col_historico: '1', col_entrada: '3', col_saida: '2' },
    split: true,
    first: ['15/12/2026', 'Recibo luz', '-45,30'],
    summary: /Importación del extracto terminada: 2 añadidos, 0 omitidos por duplicados, 1 rechazados\./,
    again: /Importación del extracto terminada: 0 añadidos, 2 omitidos por duplicados, 1 rechazados\./,
    refused: /Fila 4 rechazada: 'x' en Cargo no se puede leer\./,
  },
];

const ledgers = [];
after(async () => { for (const L of ledgers) await L.close(); });

async function openStatementWindow(page) {
  await page.click('#menu-registrations .menu-btn');
  await page.click('[data-open="statement"]');
  assert.equal(await page.isVisible('#modal-statement'), true);
}

for (const c of LOCALES) {
  test(`a bank CSV is previewed, confirmed and lands once (${c.locale})`, async () => {
    const L = await startLedger({ locale: c.locale });
    ledgers.push(L);
    const file = join(L.server.dataDir, c.file);
    writeFileSync(file, c.csv);
    const page = await L.page({ lang: c.lang, path: PERIOD });
    await page.evaluate(() => { window.sameDocument = true; });
    await openStatementWindow(page);

    await page.setInputFiles('#statement-file', file);
    await page.selectOption('#statement-box', '2');
    await page.selectOption('#statement-category', '4');
    await page.click('#statement-read');
    await page.waitForSelector('#statement-preview:not([hidden])');

    // The detected layout and the proposed columns.
    assert.equal(await page.inputValue('#statement-delimiter'), c.layout.delimiter);
    assert.equal(await page.inputValue('#statement-order'), c.layout.order);
    assert.equal(await page.inputValue('#statement-decimal'), c.layout.decimal);
    assert.equal(await page.isChecked('#statement-header'), true);
    assert.equal(await page.isChecked(`input[name="amount_mode"][value="${c.split ? 'split' : 'single'}"]`), true);
    for (const [column, value] of Object.entries(c.mapping)) {
      assert.equal(await page.inputValue(`select[data-column="${column}"]`), value, column);
    }

    // The preview: three lines, the last one's unreadable value marked; nothing stored yet.
    const rows = await page.$$eval('#statement-rows tr', (trs) => trs.map((tr) => ({
      state: tr.className, cells: Array.from(tr.cells, (td) => td.textContent.trim()),
    })));
    assert.deepEqual(rows.map((r) => r.state), ['is-new', 'is-new', 'is-unreadable']);
    assert.deepEqual(rows[0].cells.slice(3, 5).concat(rows[0].cells[6]), c.first);
    assert.equal(await page.$$eval('#statement-rows tr.is-unreadable td.cell-bad', (n) => n.length), 1);
    assert.equal(runSql(L.server, 'SELECT COUNT(*) FROM fluxo').trim(), '0');

    await page.click('#statement-confirm');
    await page.waitForSelector('#statement-status.is-success');
    const status = await page.textContent('#statement-status');
    assert.match(status, c.summary);
    assert.match(status, c.refused);
    await page.waitForFunction(() => document.querySelectorAll('#grid-body tr[data-id]').length === 2);
    assert.equal(await page.evaluate(() => window.sameDocument), true, 'the grid refreshed without a reload');
    assert.equal(runSql(L.server, "SELECT group_concat(codigocontas || ':' || confirmacao || ':' || usuario || ':' || codigoplanodecontas) FROM fluxo").trim(),
      '2:0:admin:4,2:0:admin:4');

    // The same file again: the window shows both lines as already there, and nothing is added.
    await page.click('#statement-read');
    await page.waitForSelector('#statement-rows tr.is-duplicate');
    assert.equal(await page.$$eval('#statement-rows tr.is-duplicate', (n) => n.length), 2);
    assert.equal(await page.isChecked('#statement-rows tr.is-duplicate .statement-include'), false);
    await page.click('#statement-confirm');
    await page.waitForFunction((re) => new RegExp(re).test(document.querySelector('#statement-status').textContent), c.again.source);
    assert.equal(runSql(L.server, 'SELECT COUNT(*) FROM fluxo').trim(), '2');

    // "Import Another Statement" starts the window afresh at the file field.
    await page.click('#statement-status .statement-again');
    assert.equal(await page.isHidden('#statement-preview'), true);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'statement-file');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test('the window works from the keyboard on a 390 px screen, for an ordinary user, with an OFX file', async () => {
  const L = ledgers[0] || await startLedger({});
  if (!ledgers.includes(L)) ledgers.push(L);
  runSql(L.server, 'DELETE FROM fluxo; DELETE FROM extrato_mapeamento;');
  const page = await L.page({ user: OPERADOR, path: PERIOD, viewport: { width: 390, height: 740 } });
  await page.click('#menu-registrations .menu-btn');
  await page.focus('[data-open="statement"]');
  await page.keyboard.press('Enter');
  assert.equal(await page.isVisible('#modal-statement'), true);
  assert.equal(await page.evaluate(() => document.getElementById('modal-statement').contains(document.activeElement)), true);
  // The reserved box is not offered to an ordinary user.
  assert.deepEqual(await page.$$eval('#statement-box option', (o) => o.map((n) => n.value)), ['1', '2']);

  await page.setInputFiles('#statement-file', ofxFile);
  await page.focus('#statement-box');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.inputValue('#statement-box'), '2');
  await page.focus('#statement-read');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#statement-preview:not([hidden])');
  assert.equal(await page.isHidden('#statement-csv-layout'), true, 'an OFX file needs no column choices');
  assert.equal(await page.$$eval('#statement-rows tr', (n) => n.length), 3);
  assert.match(await page.textContent('#statement-rows'), /PADARIA SÃO JOÃO/);

  const box = await page.$eval('#modal-statement .win-box', (n) => { const r = n.getBoundingClientRect(); return { left: r.left, right: r.right }; });
  assert.ok(box.left >= 0 && box.right <= 390, JSON.stringify(box));
  assert.equal(await page.$eval('#statement-form', (n) => n.scrollWidth <= n.clientWidth), true, 'nothing overflows the window sideways');

  await page.focus('#statement-confirm');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#statement-status.is-success');
  assert.match(await page.textContent('#statement-status'), /3 adicionados/);
  assert.equal(runSql(L.server, "SELECT group_concat(usuario || ':' || fitid) FROM fluxo ORDER BY codigofluxo").trim(),
    'operador:202612010001,operador:202612030002,operador:202612150003');
  // Tab stays inside the window; Escape closes it.
  for (let i = 0; i < 15; i += 1) await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.getElementById('modal-statement').contains(document.activeElement)), true);
  await page.keyboard.press('Escape');
  assert.equal(await page.isHidden('#modal-statement'), true);
  assert.deepEqual(page.errors, []);
  await page.close();
});
