// The page's money text against the case table the server's unit test reads too.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const { cases } = JSON.parse(readFileSync(join(root, 'tests/data/money_cases.json'), 'utf8'));
const source = readFileSync(join(root, 'static/js/amount.js'), 'utf8');
const { formatMoney } = await import(`data:text/javascript;base64,${Buffer.from(source).toString('base64')}`);

test('money reads as the server writes it', () => {
  for (const c of cases) assert.equal(formatMoney(c.lang, Number(c.amount)), c.text, `${c.lang} ${c.amount}`);
});
