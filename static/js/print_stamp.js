// A printed page says when it was printed, written as the page language
// writes a date and time everywhere else in the program (MM/DD/YYYY HH:MM in
// English, DD/MM/YYYY HH:MM otherwise). Every element marked
// data-print-stamp gets its label (data-label) and the time, at load and
// again just before printing.
(function () {
  'use strict';

  function two(n) { return (n < 10 ? '0' : '') + n; }

  function stamp(lang, d) {
    var day = two(d.getDate()), month = two(d.getMonth() + 1), year = String(d.getFullYear());
    var date = lang === 'en' ? month + '/' + day + '/' + year : day + '/' + month + '/' + year;
    return date + ' ' + two(d.getHours()) + ':' + two(d.getMinutes());
  }

  function fill() {
    var now = new Date();
    var els = document.querySelectorAll('[data-print-stamp]');
    for (var i = 0; i < els.length; i++) {
      var el = els[i];
      el.textContent = (el.getAttribute('data-label') || '') + ' ' + stamp(el.getAttribute('data-lang') || 'pt', now);
    }
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', fill);
  else fill();
  window.addEventListener('beforeprint', fill);
  // Chromium's print preview and page.pdf() do not always send beforeprint.
  if (window.matchMedia) {
    var mq = window.matchMedia('print');
    var onChange = function (e) { if (e.matches) fill(); };
    if (mq.addEventListener) mq.addEventListener('change', onChange);
  }
})();
