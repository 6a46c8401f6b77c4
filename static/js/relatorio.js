// Actions of a financial report page: print, download the workbook (and, for
// a browser on this machine, open it there), help and close.
// The page hands its report type, its query string and two texts in the
// #relatorio-dados JSON block.
(function () {
  'use strict';

  function dados() {
    var el = document.getElementById('relatorio-dados');
    try { return el ? JSON.parse(el.textContent) : {}; } catch (e) { return {}; }
  }

  function fecharRelatorio() {
    if (window.parent && window.parent !== window) {
      try {
        if (typeof window.parent.fecharRelatorioViewModal === 'function') {
          window.parent.fecharRelatorioViewModal();
        } else {
          var pdoc = window.parent.document;
          var viewer = pdoc.getElementById('relatorio-view-modal');
          if (viewer) {
            viewer.style.display = 'none';
            var form = pdoc.getElementById('relatorio-modal');
            if (form) form.style.display = 'flex';
          }
        }
      } catch (e) { /* a parent of another origin: nothing to do */ }
      return;
    }
    if (window.opener && !window.opener.closed) {
      window.close();
      return;
    }
    window.location.href = '/fluxo';
  }

  // Shows an icon and a text in the button without parsing any markup.
  function rotulo(btn, iconClass, text) {
    btn.textContent = '';
    var i = document.createElement('i');
    i.className = iconClass;
    btn.appendChild(i);
    btn.appendChild(document.createTextNode(' ' + text));
  }

  function enderecoDaPlanilha(abrir) {
    var d = dados();
    return '/relatorio_financeiro?' + (d.query || '') + '&exportar_excel=1' + (abrir ? '&abrir_excel=1' : '');
  }

  // The workbook of the report shown, downloaded by the browser that asked.
  function baixarPlanilha() {
    var a = document.createElement('a');
    a.href = enderecoDaPlanilha(false);
    a.setAttribute('download', '');
    document.body.appendChild(a);
    a.click();
    a.remove();
  }

  // Also opens the saved copy with this machine's spreadsheet program; the
  // server offers it only to a browser running on the same machine.
  function abrirNoExcel() {
    var d = dados();
    var url = enderecoDaPlanilha(true);
    var btn = document.querySelector('.btn-open-here');
    var anterior = btn ? Array.prototype.slice.call(btn.childNodes) : [];
    if (btn) rotulo(btn, 'fa-solid fa-spinner fa-spin', d.opening || '');
    var xhr = new XMLHttpRequest();
    xhr.open('GET', url, true);
    xhr.onload = function () {
      if (xhr.status < 200 || xhr.status >= 300) { window.location.href = url; return; }
      if (!btn) return;
      rotulo(btn, 'fa-solid fa-check', d.opened || '');
      setTimeout(function () {
        btn.textContent = '';
        anterior.forEach(function (n) { btn.appendChild(n); });
      }, 3500);
    };
    xhr.onerror = function () { window.location.href = url; };
    xhr.send();
  }

  function exportarTabelaParaExcel() { baixarPlanilha(); }

  function abrirAjudaDoRelatorio() {
    try {
      if (window.parent && typeof window.parent.abrirAjudaRelatorio === 'function') {
        window.parent.abrirAjudaRelatorio(dados().tipo);
      }
    } catch (e) { /* a parent of another origin */ }
  }

  window.fecharRelatorio = fecharRelatorio;
  window.exportarTabelaParaExcel = exportarTabelaParaExcel;
  window.abrirNoExcel = abrirNoExcel;
  window.abrirAjudaDoRelatorio = abrirAjudaDoRelatorio;

  var actions = {
    print: function () { window.print(); },
    excel: exportarTabelaParaExcel,
    'open-here': abrirNoExcel,
    help: abrirAjudaDoRelatorio,
    close: fecharRelatorio
  };
  if (dados().desktop) {
    var aqui = document.querySelector('.btn-open-here');
    if (aqui) aqui.hidden = false;
  }

  // Inside the main page's viewer, Escape leaves the report as the close button does.
  document.addEventListener('keydown', function (ev) {
    if (ev.key === 'Escape' && window.parent && window.parent !== window) {
      ev.preventDefault();
      fecharRelatorio();
    }
  });
  document.addEventListener('click', function (ev) {
    var btn = ev.target.closest ? ev.target.closest('[data-report-action]') : null;
    if (!btn) return;
    var run = actions[btn.getAttribute('data-report-action')];
    if (run) { ev.preventDefault(); run(); }
  });
})();
