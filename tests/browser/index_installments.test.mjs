// The installments form in Portuguese, English and Spanish (browser locales
// pt-BR, en-US, es-ES) at 1280x720 and 390 px: the entry form's
// "Installments" button opens it with what the entry holds; a preview lists
// the entries (documents i/N, month-end dates, the cents on the first) before
// anything is written; a change asks for a new preview; bad input names its
// field; saving writes the plan at once. Keyboard only. Screenshots go to
// VARLO_SCREENSHOTS.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startLedger, runSql, reloadAfter, OPERADOR } from './index_support.mjs';
import { text } from './dictionary.mjs';

const SHOTS = process.env.VARLO_SCREENSHOTS || join(tmpdir(), 'varlo-screenshots');
mkdirSync(SHOTS, { recursive: true });

const LOCALES = { pt: 'pt-BR', en: 'en-US', es: 'es-ES' };
const TOTAL = { pt: '100,00', en: '100.00', es: '100,00' };
// The first installment and the others of 100.00 in three, and their dates,
// as each language writes them.
const SHOWN = {
  pt: { first: '33,34', other: '33,33', dates: ['31/01/2024', '29/02/2024', '31/03/2024'] },
  en: { first: '$ 33.34', other: '$ 33.33', dates: ['01/31/2024', '02/29/2024', '03/31/2024'] },
  es: { first: '33,34', other: '33,33', dates: ['31/01/2024', '29/02/2024', '31/03/2024'] },
};
const SCREENS = [{ name: 'laptop', width: 1280, height: 720 }, { name: 'phone', width: 390, height: 844 }];

const isOpen = (page, id) => page.$eval(`#${id}`, (n) => n.classList.contains('open'));
const previewRows = (page) => page.$$eval('#installments-preview tbody tr', (rows) => rows.map((r) => Array.from(r.cells, (c) => c.textContent.trim())));

for (const [lang, locale] of Object.entries(LOCALES)) {
  test(`${locale}: installments previewed, refused, then saved from the keyboard`, async () => {
    const L = await startLedger({ locale });
    try {
      for (const screen of SCREENS) {
        runSql(L.server, 'DELETE FROM fluxo');
        const page = await L.page({ user: OPERADOR, lang, viewport: { width: screen.width, height: screen.height } });
        // The entry form first: box, description, amount out and due date.
        await page.keyboard.press('Alt+n');
        assert.equal(await isOpen(page, 'modal-entry'), true);
        await page.keyboard.press('ArrowDown');  // the box list has the focus
        await page.fill('#entry-form [name=historico]', 'Fornecedor de tecidos');
        await page.fill('#entry-form [name=valorsaida]', TOTAL[lang]);
        await page.fill('#entry-form [name=numerodocumento]', 'NF 77');
        await page.fill('#entry-form [name=dataocorrencia]', '2024-01-31');
        await page.focus('#entry-installments');
        await page.keyboard.press('Enter');
        assert.equal(await isOpen(page, 'modal-installments'), true);
        assert.equal(await isOpen(page, 'modal-entry'), false);
        const f = (name) => `#installments-form [name=${name}]`;
        assert.equal(await page.inputValue(f('codigocontas')), '1');
        assert.equal(await page.inputValue(f('historico')), 'Fornecedor de tecidos');
        assert.equal(await page.inputValue(f('valor')), TOTAL[lang]);
        assert.equal(await page.inputValue(f('primeiro_vencimento')), '2024-01-31');
        assert.equal(await page.isChecked('#installments-form [name=tipo][value=saida]'), true);
        assert.equal(await page.isDisabled('#installments-save'), true, 'nothing to save before a preview');

        // A count out of range is refused by name, and nothing is written.
        await page.fill(f('parcelas'), '400');
        await page.focus(f('parcelas'));
        await page.keyboard.press('Enter');
        const error = page.locator('#installments-form .field-error[data-for=parcelas]');
        await error.waitFor({ state: 'visible' });
        assert.equal(await error.textContent(), text(lang, 'inst_error_count'));
        assert.equal(runSql(L.server, 'SELECT COUNT(*) FROM fluxo').trim(), '0');

        // Three monthly installments from 31 January: Enter asks for the preview.
        await page.fill(f('parcelas'), '3');
        await page.keyboard.press('Enter');
        await page.locator('#installments-preview').waitFor({ state: 'visible' });
        const s = SHOWN[lang];
        assert.deepEqual(await previewRows(page), [
          ['1', 'NF 77 1/3', s.dates[0], s.first], ['2', 'NF 77 2/3', s.dates[1], s.other], ['3', 'NF 77 3/3', s.dates[2], s.other],
        ]);
        assert.match(await page.textContent('#installments-total'), /100[.,]00/);
        assert.equal(await page.textContent('#page-message'), text(lang, 'msg_installments_preview'));
        assert.equal(await page.evaluate(() => document.activeElement.id), 'installments-save');
        assert.equal(runSql(L.server, 'SELECT COUNT(*) FROM fluxo').trim(), '0', 'a preview writes nothing');
        await page.screenshot({ path: join(SHOTS, `installments-${lang}-${screen.name}.png`) });
        const fits = await page.$eval('#modal-installments .win-box', (n) => { const r = n.getBoundingClientRect(); return r.left >= 0 && r.right <= window.innerWidth; });
        assert.equal(fits, true);

        // A change drops the preview; every 10 days instead, previewed again.
        await page.check('#installments-form [name=intervalo][value=dias]');
        assert.equal(await page.isDisabled('#installments-save'), true);
        assert.equal(await page.isVisible('#installments-preview'), false);
        await page.fill(f('dias'), '10');
        await page.keyboard.press('Enter');
        await page.locator('#installments-preview').waitFor({ state: 'visible' });
        assert.deepEqual((await previewRows(page)).map((r) => r[2]),
          lang === 'en' ? ['01/31/2024', '02/10/2024', '02/20/2024'] : ['31/01/2024', '10/02/2024', '20/02/2024']);

        await reloadAfter(page, () => page.keyboard.press('Enter'));
        assert.equal(await page.textContent('#page-message'), text(lang, 'msg_installments_saved', { count: '3' }));
        assert.equal(runSql(L.server,
          "SELECT group_concat(numerodocumento || '=' || valorsaida || '@' || substr(dataocorrencia, 1, 10), ';') FROM " +
          '(SELECT * FROM fluxo ORDER BY codigofluxo)').trim(),
        'NF 77 1/3=33.34@2024-01-31;NF 77 2/3=33.33@2024-02-10;NF 77 3/3=33.33@2024-02-20');
        assert.equal(runSql(L.server, "SELECT COUNT(*) FROM fluxo WHERE usuario = 'operador' AND codigocontas = 1 AND datamovimento = dataocorrencia").trim(), '3');
        assert.deepEqual(page.errors, []);
        await page.close();
      }
    } finally {
      await L.close();
    }
  });
}
