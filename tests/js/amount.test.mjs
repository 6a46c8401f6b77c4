// The page's amount rule against the case table the server's unit test reads too,
// and the round trip from a stored value to the text of an amount field and back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const cases = JSON.parse(readFileSync(join(root, 'tests/data/amount_cases.json'), 'utf8'));
// The page script is an ES module served as .js; the project's package.json does not
// declare modules, so it is loaded from its text.
const source = readFileSync(join(root, 'static/js/amount.js'), 'utf8');
const { parseAmount, formatAmountForEditing } =
  await import(`data:text/javascript;base64,${Buffer.from(source).toString('base64')}`);

// JSON cannot write infinities and NaN, so the table names them.
const number = (v) => (typeof v === 'number' ? v : Number(v));

test('every typed text reads as the table says', () => {
  assert.ok(cases.parse.length > 100);
  for (const c of cases.parse) {
    const got = parseAmount(c.lang, c.text);
    const where = `${c.lang} ${JSON.stringify(c.text)}`;
    if ('value' in c) {
      assert.deepEqual(got, { ok: true, value: c.value }, where);
      assert.ok(!Object.is(got.value, -0), `${where}: negative zero`);
    } else {
      assert.deepEqual(got, { ok: false, error: c.error }, where);
    }
  }
});

test('stored values show as the table says', () => {
  for (const c of cases.format) {
    assert.equal(formatAmountForEditing(c.lang, number(c.value)), c.text, `${c.lang} ${c.value}`);
  }
});

// A stored value shows rounded to the cent: whole cents read back as themselves,
// finer values as the nearest cent (the server keeps those while the text is unchanged).
test('the text of a stored value reads back as the value rounded to the cent', () => {
  let seed = 20261215;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const inCents = [0, 0.07, 59.97, -12.3, 999999999999.99];
  const finer = [0.1 + 0.2, 1.005, 1.234, -0.001, 1e-9, 1e-7, 0.125];
  for (let i = 0; i < 4000; i++) {
    const any = (random() * 2 - 1) * 1e12;
    inCents.push(Math.round(any) / 100);
    finer.push(any, any / 2 ** Math.floor(random() * 40));
  }
  for (const lang of ['pt', 'en', 'es']) {
    for (const v of inCents) {
      const text = formatAmountForEditing(lang, v);
      assert.deepEqual(parseAmount(lang, text), { ok: true, value: v === 0 ? 0 : v }, `${lang} ${v} as ${text}`);
    }
    for (const v of finer) {
      const text = formatAmountForEditing(lang, v);
      const back = parseAmount(lang, text);
      if (Math.abs(v) >= 999999999999.995) {
        assert.deepEqual(back, { ok: false, error: 'too_large' }, `${lang} ${v} as ${text}`);
        continue;
      }
      assert.ok(back.ok, `${lang} ${v} as ${text}: ${back.error}`);
      // The nearest cent: within half a cent, and in whole cents.
      assert.ok(Math.abs(back.value - v) <= 0.005 + Math.abs(v) * 1e-15, `${lang} ${v} as ${text}`);
      assert.equal(Math.round(back.value * 100) / 100, back.value, `${lang} ${v} as ${text}`);
      assert.equal(formatAmountForEditing(lang, back.value), text, `${lang} ${v} as ${text}`);
    }
  }
});
