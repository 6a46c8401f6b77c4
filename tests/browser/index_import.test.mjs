// The import window of the main page: a CSV chosen and sent from the dialog
// lands in the ledger, the grid shows it without a reload, hostile text from
// the file and from the server's messages is shown only as text, and the
// window works from the keyboard and fits a phone.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync, readdirSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { startLedger, entryRow, gridRows, runSql } from './index_support.mjs';

const HOSTILE = `Hostil <script>alert(1)</script> "aspas" 'apos' <img src=x onerror=alert(2)> &amp; {{t.app_title}}`;
const CSV = 'codigofluxo;codigocontas;codigoplanodecontas;datamovimento;historico;valorentrada\n' +
  `10;1;1;02/01/2025;"${HOSTILE.replace(/"/g, '""')}";"R$ 1.234,56"\n` +
  '11;2;1;03/01/2025;Venda importada;10,5\n';

let L;
before(async () => {
  L = await startLedger({ entries: [entryRow({ id: 1, hist: 'Lançamento antigo', entrada: 5, data: '2025-01-01' })] });
  writeFileSync(join(L.server.dataDir, '.enable_import'), '');
});
after(async () => { await L.close(); });

const tempImport = () => join(L.server.dataDir, 'backups', 'temp_import');

test('a CSV sent from the dialog is imported and the grid refreshes in place', async () => {
  const file = join(L.server.dataDir, 'novos.csv');
  writeFileSync(file, CSV);
  const page = await L.page({ path: '/?periodo_mov_ini=2025-01-01&periodo_mov_fim=2025-01-31' });
  const dialogs = [];
  // Alerts are dismissed; the question before replacing is answered per test step.
  let answerReplace = false;
  page.on('dialog', (d) => {
    dialogs.push(d.message());
    if (d.type() === 'confirm' && answerReplace) d.accept(); else d.dismiss();
  });
  await page.evaluate(() => { window.sameDocument = true; });

  await page.click('#menu-registrations .menu-btn');
  await page.click('[data-open="import"]');
  assert.equal(await page.isVisible('#modal-import'), true);
  assert.equal(await page.isHidden('#import-status'), true);

  // Without a file the script asks for one and sends nothing.
  await page.click('#import-start');
  assert.deepEqual(dialogs, ['Por favor, selecione um arquivo .mdb ou .csv para importar.']);

  await page.setInputFiles('#import-file', file);
  await page.selectOption('#import-table', 'fluxo');
  // Replacing is not the default; ticked, it asks first, naming the table and
  // its records, and a "no" sends nothing.
  assert.equal(await page.isChecked('input[name="replace_all"]'), false);
  await page.check('input[name="replace_all"]');
  await page.click('#import-start');
  await page.waitForFunction(() => document.querySelector('#import-status').textContent.includes('Importação cancelada'));
  assert.equal(dialogs[1], 'Substituir os registros existentes apaga o único registro da tabela fluxo e grava os do arquivo no lugar. '
    + 'Uma cópia de segurança do banco é feita antes. Continuar?');
  assert.equal(runSql(L.server, 'SELECT COUNT(*) FROM fluxo').trim(), '1');

  answerReplace = true;
  await page.click('#import-start');
  await page.waitForSelector('#import-status.is-success');
  const status = await page.textContent('#import-status');
  assert.match(status, /^Sucesso! Importação concluída! fluxo: 2 lidos\/2 inseridos \(Os registros anteriores foram substituídos\)\. Cópia de segurança feita antes: \d{4}(_\d\d){5}_varlo_auto_antes_importacao(_\d+)?\.sqlite/);
  assert.match(status, /Total lidos: 2 \| Inseridos\/Atualizados: 2/);
  assert.equal(await page.textContent('#import-start'), 'Iniciar Importação');
  assert.equal(await page.isVisible('#modal-import'), true, 'the dialog stays open');
  assert.match(await page.textContent('#page-message'), /Importação concluída!/);

  // The grid shows the imported entries (and no longer the replaced one), with their colours, without a reload.
  await page.waitForFunction(() => document.querySelectorAll('#grid-body tr[data-id]').length === 2);
  const rows = await gridRows(page);
  assert.deepEqual(rows.map((r) => r.id).sort(), ['10', '11']);
  assert.equal(rows.find((r) => r.id === '10').cells[3], HOSTILE, 'hostile text from the file shown as text');
  assert.equal(await page.$$eval('img[src="x"]', (n) => n.length), 0);
  assert.notEqual(await page.$eval('#grid-body tr[data-id="10"]', (r) => r.style.getPropertyValue('--row-bg')), '');
  assert.equal(await page.evaluate(() => window.sameDocument), true, 'no reload');
  assert.equal(runSql(L.server, 'SELECT valorentrada FROM fluxo WHERE codigofluxo = 10').trim(), '1234.56');
  assert.deepEqual(existsSync(tempImport()) ? readdirSync(tempImport()) : [], []);

  // "Fechar formulário" closes the window and gives the focus back.
  await page.click('#import-status .import-close');
  assert.equal(await page.isHidden('#modal-import'), true);
  assert.deepEqual(page.errors, []);
  assert.deepEqual(dialogs.length, 3, 'no script from the data ran');
  await page.close();
});

test('a refused upload shows the server message as text, with line breaks, and offers a retry', async () => {
  const page = await L.page();
  await page.route('**/importar_fluxo?ajax=1', (route) => route.fulfill({
    status: 400, contentType: 'application/json; charset=utf-8',
    body: JSON.stringify({ success: false, error: `primeira linha\n${HOSTILE}` }),
  }));
  await page.click('#menu-registrations .menu-btn');
  await page.click('[data-open="import"]');
  await page.setInputFiles('#import-file', { name: 'x.csv', mimeType: 'text/csv', buffer: Buffer.from('a\n1\n') });
  await page.click('#import-start');
  await page.waitForSelector('#import-status.is-error');
  assert.equal(await page.textContent('#import-status .import-status-text'), `primeira linha\n${HOSTILE}`);
  assert.equal(await page.$eval('#import-status .import-status-text', (n) => getComputedStyle(n).whiteSpace), 'pre-line');
  assert.equal(await page.$$eval('#import-status img, #import-status script', (n) => n.length), 0);
  assert.equal(await page.textContent('#import-start'), 'Tentar Novamente');

  // Reopening starts afresh.
  await page.keyboard.press('Escape');
  await page.click('#menu-registrations .menu-btn');
  await page.click('[data-open="import"]');
  assert.equal(await page.isHidden('#import-status'), true);
  assert.equal(await page.textContent('#import-start'), 'Iniciar Importação');
  await page.close();
});

test('the real endpoint refusal arrives in the dialog; a plain post result opens it again', async () => {
  const page = await L.page();
  await page.click('#menu-registrations .menu-btn');
  await page.click('[data-open="import"]');
  await page.setInputFiles('#import-file', { name: 'planilha.xlsx', mimeType: 'application/octet-stream', buffer: Buffer.from('PK') });
  await page.click('#import-start');
  await page.waitForSelector('#import-status.is-error');
  assert.equal(await page.textContent('#import-status'),
    'Erro: Formato não suportado (.xlsx). Envie um arquivo .mdb, .accdb ou .csv.');
  await page.close();

  const back = await L.page({ path: '/?modal_import=1&import_error=' + encodeURIComponent(`Falhou & ${HOSTILE}`) });
  assert.equal(await back.isVisible('#modal-import'), true);
  assert.equal(await back.textContent('#import-status .import-status-text'), `Falhou & ${HOSTILE}`);
  assert.equal(await back.$$eval('img[src="x"]', (n) => n.length), 0);
  assert.doesNotMatch(await back.evaluate(() => window.location.search), /import_error/);
  await back.close();
});

test('the dialog works from the keyboard and fits a 390 px screen', async () => {
  const page = await L.page({ viewport: { width: 390, height: 740 } });
  await page.click('#menu-registrations .menu-btn');
  await page.focus('[data-open="import"]');
  await page.keyboard.press('Enter');
  assert.equal(await page.isVisible('#modal-import'), true);
  assert.equal(await page.evaluate(() => document.getElementById('modal-import').contains(document.activeElement)), true);
  const box = await page.$eval('#modal-import .win-box', (n) => { const r = n.getBoundingClientRect(); return { left: r.left, right: r.right }; });
  assert.ok(box.left >= 0 && box.right <= 390, JSON.stringify(box));
  assert.equal(await page.$eval('#import-form', (n) => n.scrollWidth <= n.clientWidth), true, 'nothing overflows sideways');

  // Choosing the legacy file by keyboard hides the file field.
  await page.focus('input[name="source_mode"][value="upload"]');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.isChecked('input[name="source_mode"][value="existing"]'), true);
  assert.equal(await page.isHidden('#import-file'), true);
  // Tab stays inside the window.
  for (let i = 0; i < 12; i += 1) await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.getElementById('modal-import').contains(document.activeElement)), true);
  await page.keyboard.press('Escape');
  assert.equal(await page.isHidden('#modal-import'), true);
  await page.close();
});
