// The template reports page in its main-page window: a definition and an item
// made through the page's windows, a run whose outcome the page shows, the
// saved workbook opened on the desktop (a stand-in opener that only records
// its argument), and hostile text shown only as text.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, chmodSync, readFileSync, existsSync, rmSync, unlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startLedger, entryRow, runSql, sqlText } from './index_support.mjs';

const HOSTILE = `Hostil <script>alert(1)</script> "aspas" 'apos' </script><img src=x onerror=alert(2)> & {{t.app_title}}`;

const fakeDir = mkdtempSync(join(tmpdir(), 'varlo-fake-opener-'));
const openedLog = join(fakeDir, 'opened.txt');
const opener = join(fakeDir, 'xdg-open');
function installOpener() {
  writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$@" >> '${openedLog}'\n`);
  chmodSync(opener, 0o755);
}

let L;
before(async () => {
  installOpener();
  L = await startLedger({
    entries: [
      entryRow({ id: 1, caixa: 1, plano: 1, data: '2024-01-05', entrada: 1000 }),
      entryRow({ id: 2, caixa: 2, plano: 1, data: '2024-01-20', entrada: 250.5 }),
      entryRow({ id: 3, caixa: 1, plano: 2, data: '2024-02-01', entrada: 999 }),
      entryRow({ id: 4, caixa: 1, plano: 1, data: '2024-01-06', entrada: 70, excluido: '1' }),
    ],
    env: { PATH: fakeDir },
  });
});
after(async () => {
  await L.close();
  rmSync(fakeDir, { recursive: true, force: true });
});

test('define a report in the page, run it, open the workbook and see each outcome', async () => {
  const page = await L.page({ path: '/' });
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message()); d.accept(); });
  await page.click('#menu-reports .menu-btn');
  await page.click('[data-open="rel_generico"]');
  const frameEl = await page.waitForSelector('#rel-generico-frame');
  await page.waitForFunction(() => document.querySelector('#rel-generico-frame').src.includes('/relatorios?modal=1'));
  const frame = await frameEl.contentFrame();
  await frame.waitForSelector('#btn-nova-programacao');

  // New definition, through its window.
  await frame.click('#btn-nova-programacao');
  assert.equal(await frame.isVisible('#programacao-modal'), true);
  await frame.fill('#prog-nome', 'Receitas de janeiro');
  await frame.fill('#prog-arquivo', 'programacao.xlsx');
  await Promise.all([frame.waitForNavigation(), frame.click('#btn-salvar-programacao')]);
  assert.equal((await frame.textContent('#page-message')).trim(), 'Programação salva.');
  assert.match(await frame.$eval('#sel-programacao', (s) => s.options[s.selectedIndex].textContent), /Receitas de janeiro/);

  // One item summing the income of the movement dates into E7.
  await frame.click('#btn-novo-item');
  assert.equal(await frame.inputValue('#item-numero'), '1');
  await frame.fill('#item-descricao', 'Receita');
  await frame.selectOption('#item-campo', 'valorentrada');
  await frame.selectOption('#item-mov-ini', '>=');
  await frame.selectOption('#item-mov-fim', '<=');
  await frame.fill('#item-pos-ini', 'C4');
  await frame.fill('#item-pos-res', 'E7');
  await frame.check('#item-planos input[value="1"]');
  await Promise.all([frame.waitForNavigation(), frame.click('#btn-salvar-item')]);
  assert.equal((await frame.textContent('#page-message')).trim(), 'Item salvo.');
  assert.equal(await frame.textContent('#itens-table tbody tr td:nth-child(2)'), 'Receita');
  assert.equal(await frame.textContent('#itens-table tbody tr td:nth-child(8)'), 'VEN');

  // Run it for January.
  await frame.click('#btn-imprimir');
  await frame.fill('#data-inicial', '2024-01-01');
  await frame.fill('#data-final', '2024-01-31');
  await Promise.all([frame.waitForNavigation(), frame.click('#btn-gerar')]);
  assert.equal(await frame.isVisible('#imprimir-modal'), true, 'the run window stays open with its outcome');
  assert.match(await frame.textContent('#run-result'), /OK: 1 itens calculados com sucesso\./);
  assert.match(await frame.inputValue('#sql-gerado'), /-- Prog \d+ - Item 1 - Receita\nSELECT/);
  const arquivo = await frame.getAttribute('#btn-abrir-arquivo', 'data-arquivo');
  assert.match(arquivo, /^\/saida\/relatorio_\d+_\d{8}_\d{6}_[0-9a-f]{16}\.xlsx$/);
  assert.equal(existsSync(join(L.server.dataDir, arquivo)), true);

  // Open it on the desktop: the opener gets the saved file's absolute path.
  await frame.click('#btn-abrir-arquivo');
  await frame.waitForFunction(() => document.querySelector('#btn-abrir-arquivo .label').textContent === 'Aberto no Excel!');
  // The page answers once the opener started; it writes its record a moment later.
  const recorded = () => existsSync(openedLog) && readFileSync(openedLog, 'utf8').endsWith('\n');
  for (let i = 0; i < 100 && !recorded(); i++) await new Promise((r) => setTimeout(r, 50));
  assert.deepEqual(readFileSync(openedLog, 'utf8').trim().split('\n'), [join(L.server.dataDir, arquivo)]);

  // Without an opener the page says so, and the file comes as a download instead.
  unlinkSync(opener);
  await frame.waitForFunction(() => !document.querySelector('#btn-abrir-arquivo').disabled);
  const download = page.waitForEvent('download');
  await frame.click('#btn-abrir-arquivo');
  assert.match((await download).suggestedFilename(), /^relatorio_\d+_\d{8}_\d{6}_[0-9a-f]{16}\.xlsx$/);
  assert.equal((await frame.textContent('#page-message')).trim(),
    'Não foi possível abrir a planilha neste computador; ela será baixada.');
  installOpener();

  // Closing the run window takes the run out of the address, so a reload does not run it again.
  await frame.click('#imprimir-modal [data-close].btn');
  assert.equal(await frame.isVisible('#imprimir-modal'), false);
  const address = await frame.evaluate(() => window.location.search);
  assert.equal(new URLSearchParams(address).has('gerar_relatorio'), false, address);

  // The close button hides the main page's window.
  await frame.click('#btn-fechar-janela');
  await page.waitForFunction(() => !document.querySelector('#modal-rel-generico').classList.contains('open') ||
    getComputedStyle(document.querySelector('#modal-rel-generico')).display === 'none');
  assert.deepEqual(dialogs, []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('hostile text in a definition, its item and the master data stays text', async () => {
  runSql(L.server, `UPDATE contas SET descricao = ${sqlText(HOSTILE)} WHERE codigocontas = 1;` +
    `UPDATE planodecontas SET Descricao = ${sqlText(HOSTILE)}, Mnemonico = ${sqlText(HOSTILE)} WHERE CodigoPlanoDeContas = 1;` +
    `INSERT INTO programacao (numero, nome_programacao, descricao_programacao, nome_arquivo_xls) VALUES (90, ${sqlText(HOSTILE)}, ${sqlText(HOSTILE)}, ${sqlText(HOSTILE)});` +
    `INSERT INTO programacao_item (programacao_numero, item, descricao_item, campo_tabela, plano_de_contas, contas, historico, numerodocumento, pasta_planilha) ` +
    `VALUES (90, 1, ${sqlText(HOSTILE)}, 'valorentrada', '1', '1', ${sqlText(HOSTILE)}, ${sqlText(HOSTILE)}, ${sqlText(HOSTILE)});`);
  const page = await L.page({ path: '/relatorios?programacao_numero=90&edit_item=1' });
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
  assert.equal(await page.$$eval('img[src="x"]', (n) => n.length), 0, 'no markup from the data');
  assert.equal(await page.inputValue('#info-nome'), HOSTILE);
  assert.equal(await page.inputValue('#item-descricao'), HOSTILE);
  assert.equal(await page.inputValue('#item-historico'), HOSTILE);
  assert.equal(await page.inputValue('#item-pasta'), HOSTILE);
  assert.equal(await page.isChecked('#item-planos input[value="1"]'), true);
  const cells = await page.$eval('#itens-table tbody tr', (r) => Array.from(r.cells, (c) => c.textContent));
  assert.equal(cells[1], HOSTILE);
  assert.equal(cells[7], HOSTILE, 'category mnemonic');
  assert.equal(cells[8], HOSTILE, 'box name');
  await page.keyboard.press('Escape');
  // The edit window of the definition loads it intact.
  await page.click('#btn-editar-programacao');
  assert.equal(await page.inputValue('#prog-nome'), HOSTILE);
  assert.equal(await page.inputValue('#prog-arquivo'), HOSTILE);
  assert.equal(await page.inputValue('#prog-descricao'), HOSTILE);
  assert.deepEqual(dialogs, []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the windows work from the keyboard', async () => {
  const page = await L.page({ path: '/relatorios', viewport: { width: 390, height: 800 } });
  await page.focus('#btn-nova-programacao');
  await page.keyboard.press('Enter');
  assert.equal(await page.isVisible('#programacao-modal'), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'prog-nome');
  // Tab stays inside the window.
  for (let i = 0; i < 8; i += 1) await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => !!document.activeElement.closest('#programacao-modal')), true);
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#programacao-modal'), false);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'btn-nova-programacao');
  assert.deepEqual(page.errors, []);
  await page.close();
});
