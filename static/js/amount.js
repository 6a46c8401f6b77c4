// Amounts as a person types them into a form, in the page language, and back.
// The server reads amount fields with the same rule (src/i18n/amount.h describes
// it in full); tests/data/amount_cases.json holds the cases both must agree on.
//
//   parseAmount('pt', '1.234,56')  -> { ok: true, value: 1234.56 }
//   parseAmount('en', '12a')       -> { ok: false, error: 'invalid' }
//   formatAmountForEditing('pt', 1234.5) -> '1234,50'
//
// Errors: 'empty', 'invalid', 'ambiguous' (Spanish "1,234"), 'too_large',
// 'too_precise' (finer than a cent, "0,125"); the
// message to show is the dictionary text 'amount_error_' + error.

const MAX_LENGTH = 40;
const LIMIT = 1e12;

const allDigits = (s) => /^[0-9]*$/.test(s);
const isLeadGroup = (g) => /^[1-9][0-9]{0,2}$/.test(g);

// "1.234.567" with mark "." gives "1234567"; a misplaced group gives null.
function ungroup(whole, mark) {
  const groups = whole.split(mark);
  if (!isLeadGroup(groups[0])) return null;
  if (!groups.slice(1).every((g) => /^[0-9]{3}$/.test(g))) return null;
  return groups.join('');
}

const refuse = (error) => ({ ok: false, error });

export function parseAmount(lang, text) {
  let v = String(text ?? '').replace(/[\u00a0\u202f]/g, ' ').replace(/^[ \t\r\n\f\v]+|[ \t\r\n\f\v]+$/g, '');
  if (v === '') return refuse('empty');
  if (v.length > MAX_LENGTH) return refuse('invalid');
  const negative = v[0] === '-';
  if (v[0] === '-' || v[0] === '+') v = v.slice(1);
  if (!/^[0-9., ]*$/.test(v) || !/[0-9]/.test(v)) return refuse('invalid');

  const own = lang === 'en' ? '.' : ',';
  const dots = v.split('.').length - 1;
  const commas = v.split(',').length - 1;
  let decimal = '';
  let group = '';
  if (dots > 0 && commas > 0) {
    decimal = v.lastIndexOf('.') > v.lastIndexOf(',') ? '.' : ',';
    group = decimal === '.' ? ',' : '.';
    if ((decimal === '.' ? dots : commas) !== 1) return refuse('invalid');
  } else if (dots + commas > 1) {
    group = dots > 0 ? '.' : ',';
  } else if (dots + commas === 1) {
    const mark = dots > 0 ? '.' : ',';
    const threeAfter = v.length - v.indexOf(mark) - 1 === 3;
    if (mark !== own && threeAfter) group = mark;
    else decimal = mark;
  }
  if (v.includes(' ')) {
    if (group !== '') return refuse('invalid');
    group = ' ';
  }

  let whole = v;
  let fraction = '';
  if (decimal !== '') {
    const at = v.indexOf(decimal);
    whole = v.slice(0, at);
    fraction = v.slice(at + 1);
    if (fraction === '' || !allDigits(fraction)) return refuse('invalid');
    if (lang === 'es' && decimal === ',' && dots === 0 && group === '' && fraction.length === 3 && isLeadGroup(whole)) {
      return refuse('ambiguous');
    }
    // Money is kept in whole cents; zeros after the cents change nothing.
    if (fraction.replace(/0+$/, '').length > 2) return refuse('too_precise');
  }
  let digits;
  if (group !== '' && whole.includes(group)) {
    digits = ungroup(whole, group);
    if (digits === null) return refuse('invalid');
  } else {
    if (!allDigits(whole)) return refuse('invalid');
    digits = whole;
  }

  let value = Number((digits || '0') + (fraction ? '.' + fraction : ''));
  if (!Number.isFinite(value) || value >= LIMIT) return refuse('too_large');
  if (negative) value = -value;
  return { ok: true, value: value === 0 ? 0 : value };
}

// The text an amount field shows for a stored value: the value rounded to the
// cent as every page shows it (formatMoney), the language's decimal separator,
// no thousands marks, so that parseAmount reads it back as that rounded value.
// A stored value finer than a cent is kept by the server while its field still
// shows this text. A value that is not a finite number gives ''.
export function formatAmountForEditing(lang, amount) {
  const x = Number(amount);
  if (!Number.isFinite(x)) return '';
  const fixed = fixedCents(Math.abs(x));
  const sign = x < 0 && /[1-9]/.test(fixed) ? '-' : '';
  return sign + (lang === 'en' ? fixed : fixed.replace('.', ','));
}

// x >= 0 with two decimals, rounded as printf's %.2f rounds the stored double:
// an exact tie (x.xx5 held exactly, as 0.125) goes to the even digit.
function fixedCents(x) {
  // From 10^21 on toFixed writes an exponent; such doubles are whole numbers.
  if (x >= 1e21) return `${BigInt(x)}.00`;
  // Only multiples of 1/8 are exact ties at the third decimal; toFixed breaks them upward.
  if (Number.isInteger(x * 8) && !Number.isInteger(x * 4)) {
    const cents = Math.floor(x * 100);
    return ((cents % 2 === 0 ? cents : cents + 1) / 100).toFixed(2);
  }
  return x.toFixed(2);
}

// Money as every page shows it, the same text as the server's FormatCurrency
// (src/i18n/format.h): "en" gives "$ 1234.50" and "-$ 12.30"; any other code
// "1.234,50" and "-12,30" without a sign. Two decimals rounded as fixedCents
// rounds. Not a finite number: "-".
export function formatMoney(lang, amount) {
  const v = Number(amount);
  if (!Number.isFinite(v)) return '-';
  const fixed = fixedCents(Math.abs(v));
  const sign = v < 0 ? '-' : '';
  if (lang === 'en') return `${sign}$ ${fixed}`;
  const [whole, decimals] = fixed.split('.');
  return `${sign}${whole.replace(/\B(?=(\d{3})+(?!\d))/g, '.')},${decimals}`;
}

// Money with the currency sign the dashboard writes (the server's formatMoeda,
// src/server/pages/template_functions.h): "R$ " before the Portuguese form,
// the English form as it is, "$ " before any other.
export function formatMoeda(lang, amount) {
  if (lang === 'pt') return `R$ ${formatMoney(lang, amount)}`;
  if (lang === 'en') return formatMoney(lang, amount);
  return `$ ${formatMoney(lang, amount)}`;
}
