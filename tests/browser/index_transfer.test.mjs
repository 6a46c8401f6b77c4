// The transfer window in Portuguese, English and Spanish (browser locales
// pt-BR, en-US, es-ES) at 1280x720 and 390 px: opened with Alt+T or the action
// bar, filled from the keyboard, a refused transfer names its field and writes
// nothing, a saved one writes two linked entries that the grid and the phone
// cards mark with an icon and a text for screen readers. Screenshots go to
// VARLO_SCREENSHOTS.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startLedger, entryRow, runSql, reloadAfter, OPERADOR } from './index_support.mjs';
import { text } from './dictionary.mjs';

const SHOTS = process.env.VARLO_SCREENSHOTS || join(tmpdir(), 'varlo-screenshots');
mkdirSync(SHOTS, { recursive: true });

const LOCALES = { pt: 'pt-BR', en: 'en-US', es: 'es-ES' };
const TYPED = { pt: '1.234,56', en: '1,234.56', es: '1.234,56' };
const SCREENS = [{ name: 'laptop', width: 1280, height: 720 }, { name: 'phone', width: 390, height: 844 }];

const isOpen = (page, id) => page.$eval(`#${id}`, (n) => n.classList.contains('open'));
const transferRows = (server) => runSql(server,
  'SELECT codigofluxo, codigocontas, valorentrada, valorsaida, codigotransferencia, usuario FROM fluxo ' +
  'WHERE codigotransferencia IS NOT NULL ORDER BY codigofluxo').trim();

for (const [lang, locale] of Object.entries(LOCALES)) {
  test(`${locale}: a transfer from the keyboard, refused then saved, marked in the grid and the cards`, async () => {
    const L = await startLedger({ locale, entries: [entryRow({ id: 1, caixa: 1, hist: 'Venda', entrada: 50 })] });
    try {
      for (const screen of SCREENS) {
        runSql(L.server, 'DELETE FROM fluxo WHERE codigotransferencia IS NOT NULL');
        const page = await L.page({ user: OPERADOR, lang, viewport: { width: screen.width, height: screen.height } });
        if (screen.width >= 600) {
          await page.keyboard.press('Alt+t');
        } else {
          await page.click('#act-transfer');
        }
        assert.equal(await isOpen(page, 'modal-transfer'), true);
        assert.equal((await page.textContent('#transfer-title')).trim(), text(lang, 'transfer_title'));
        assert.equal(await page.evaluate(() => document.activeElement.name), 'caixa_origem');
        const choices = await page.$$eval('#transfer-form [name=caixa_origem] option', (os) => os.map((o) => o.textContent));
        assert.ok(!choices.includes('Cofre Diretoria'), 'a reserved box is no choice for an ordinary user');

        // Source: the first box; destination: the same one, refused by name.
        await page.keyboard.press('ArrowDown');
        assert.equal(await page.inputValue('#transfer-form [name=caixa_origem]'), '1');
        await page.keyboard.press('Tab');
        await page.keyboard.press('ArrowDown');
        assert.equal(await page.inputValue('#transfer-form [name=caixa_destino]'), '1');
        await page.fill('#transfer-form [name=valor]', TYPED[lang]);
        await page.fill('#transfer-form [name=historico]', 'Depósito do dia');
        await page.screenshot({ path: join(SHOTS, `transfer-${lang}-${screen.name}.png`) });
        await page.focus('#transfer-form [name=valor]');
        await page.keyboard.press('Enter');
        const error = page.locator('#transfer-form .field-error[data-for=caixa_destino]');
        await error.waitFor({ state: 'visible' });
        assert.equal(await error.textContent(), text(lang, 'transfer_error_same_box'));
        assert.equal(await page.getAttribute('#transfer-form [name=caixa_destino]', 'aria-invalid'), 'true');
        assert.equal(await page.textContent('#page-message'),
          text(lang, 'msg_action_failed', { reason: text(lang, 'reason_invalid_fields') }));
        assert.equal(transferRows(L.server), '', 'nothing written');
        assert.equal(await isOpen(page, 'modal-transfer'), true, 'the window keeps what was typed');
        assert.equal(await page.inputValue('#transfer-form [name=valor]'), TYPED[lang]);

        await page.focus('#transfer-form [name=caixa_destino]');
        await page.keyboard.press('ArrowDown');
        assert.equal(await page.inputValue('#transfer-form [name=caixa_destino]'), '2');
        await page.focus('#transfer-form [name=historico]');
        await reloadAfter(page, () => page.keyboard.press('Enter'));
        assert.equal(await page.textContent('#page-message'), text(lang, 'msg_transfer_saved'));
        assert.equal(transferRows(L.server).replace(/\.0\b/g, ''),
          [`${2}|1|0|1234.56|2|operador`, `${3}|2|1234.56|0|2|operador`].join('\n'));

        // Both sides are marked, with a text a screen reader reads.
        const marks = await page.$$eval('#grid-body tr[data-transfer]', (rows) => rows.map((r) => {
          const badge = r.querySelector('.c-hist .badge-transfer');
          const box = badge.getBoundingClientRect();
          return { id: r.dataset.id, link: r.dataset.transfer, sr: badge.querySelector('.sr-only').textContent, visible: box.width > 0 && box.right <= window.innerWidth };
        }));
        assert.deepEqual(marks.map((m) => [m.id, m.link, m.sr, m.visible]).sort(),
          [['2', '2', text(lang, 'transfer_badge'), true], ['3', '2', text(lang, 'transfer_badge'), true]]);
        assert.equal(await page.$('#grid-body tr[data-id="1"] .badge-transfer'), null, 'an ordinary entry is not marked');
        assert.equal(await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth + 0.5), false);
        await page.screenshot({ path: join(SHOTS, `transfer-${lang}-${screen.name}-grid.png`) });
        assert.deepEqual(page.errors, []);
        await page.close();
      }
    } finally {
      await L.close();
    }
  });
}

test('the window fits a phone and Escape closes it back to the opener', async () => {
  const L = await startLedger({ locale: 'pt-BR' });
  try {
    const page = await L.page({ viewport: { width: 390, height: 844 } });
    await page.focus('#act-transfer');
    await page.keyboard.press('Enter');
    assert.equal(await isOpen(page, 'modal-transfer'), true);
    const box = await page.$eval('#modal-transfer .win-box', (n) => { const r = n.getBoundingClientRect(); return { left: r.left, right: r.right }; });
    assert.ok(box.left >= 0 && box.right <= 390, JSON.stringify(box));
    await page.keyboard.press('Escape');
    assert.equal(await isOpen(page, 'modal-transfer'), false);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'act-transfer');
    // The administrator sees the reserved box among the choices.
    const choices = await page.$$eval('#transfer-form [name=caixa_destino] option', (os) => os.map((o) => o.textContent));
    assert.ok(choices.includes('Cofre Diretoria'));
    await page.close();
  } finally {
    await L.close();
  }
});
