// The financial report windows (templates/index/relatorio.html): the request
// form, the report shown in a frame, and the help with one tab per report.
// The report page in the frame reaches back through the window functions
// fecharRelatorioViewModal and abrirAjudaRelatorio.
import { $, $$, monthBounds, registerWindow, openWindow, closeWindow, isOpen } from './common.js';
import { showMessage } from './feedback.js';

const HELP_TABS = ['sintetico', 'analitico', 'listagem', 'fluxo_futuro', 'dre', 'curva_abc'];

export function initRelatorio() {
  const form = $('#form-relatorio-financeiro');
  const frame = $('#iframe-relatorio-view');
  const helpNode = $('#modal-ajuda-relatorio');
  if (!form || !frame || !helpNode) return;
  const viewTitle = $('#relatorio-view-titulo');

  registerWindow('relatorio', $('#relatorio-modal'));
  registerWindow('reportView', $('#relatorio-view-modal'), {
    onClose: () => {
      frame.src = 'about:blank';
      // After the viewer has handed the focus back, the request form takes it.
      queueMicrotask(() => openWindow('relatorio'));
    },
  });
  registerWindow('reportHelp', helpNode);

  // ---- request form ----
  const [first, last] = monthBounds(new Date());
  for (const period of ['mov', 'oco']) {
    const toggle = form.elements['filtrar_' + period];
    const bounds = [form.elements[period + '_ini'], form.elements[period + '_fim']];
    if (!bounds[0].value) bounds[0].value = first;
    if (!bounds[1].value) bounds[1].value = last;
    const sync = () => { for (const input of bounds) input.disabled = !toggle.checked; };
    toggle.addEventListener('change', sync);
    sync();
  }

  function reportLabel(type) {
    const button = $(`[data-report="${type}"]`, form);
    return button ? button.dataset.label || button.textContent.trim() : type;
  }

  const excelTipo = $('#rel-excel-tipo', form);

  // The workbook of the chosen report, downloaded by this browser through a
  // hidden frame, so the request form stays as it is.
  function baixarPlanilha() {
    form.elements.tipo_relatorio.value = excelTipo ? excelTipo.value : 'listagem';
    form.elements.exportar_excel.value = '1';
    form.elements.abrir_excel.value = '';
    form.target = 'relatorio-download';
    form.submit();
    form.elements.exportar_excel.value = '';
  }

  function submeterRelatorio(type) {
    if (type === 'excel') {
      baixarPlanilha();
      return;
    }
    form.elements.tipo_relatorio.value = type;
    // The report shown is the one whose workbook the Excel button gives.
    if (excelTipo) excelTipo.value = type;
    form.elements.exportar_excel.value = '';
    form.elements.abrir_excel.value = '';
    form.target = 'iframe-relatorio-view';
    viewTitle.textContent = `${form.dataset.titlePrefix} - ${reportLabel(type)}`;
    closeWindow('relatorio');
    openWindow('reportView');
    form.submit();
  }

  for (const button of $$('[data-report]', form)) {
    button.addEventListener('click', () => submeterRelatorio(button.dataset.report));
  }

  // ---- viewer ----
  // A report page carries its data block; anything else is the server's
  // error text, shown again in the page's message line.
  frame.addEventListener('load', () => {
    if (!isOpen('reportView')) return;
    let doc = null;
    try { doc = frame.contentDocument; } catch { doc = null; }
    if (!doc || doc.location.href === 'about:blank') return;
    if (doc.getElementById('relatorio-dados')) {
      if (document.activeElement === frame || $('#relatorio-view-modal').contains(document.activeElement)) {
        frame.contentWindow.focus();
      }
      return;
    }
    const detail = (doc.body ? doc.body.textContent : '').trim().slice(0, 300);
    showMessage(form.dataset.failed.replace(':msg', detail), 'error');
  });

  function fecharRelatorioViewModal() { closeWindow('reportView'); }

  // ---- help ----
  const tabs = $$('[role="tab"]', helpNode);

  function selecionarAbaAjuda(type) {
    const chosen = HELP_TABS.includes(type) ? type : 'sintetico';
    for (const tab of tabs) {
      const on = tab.dataset.tab === chosen;
      tab.classList.toggle('active', on);
      tab.setAttribute('aria-selected', on ? 'true' : 'false');
    }
    for (const panel of $$('[role="tabpanel"]', helpNode)) panel.hidden = panel.id !== 'ajuda-conteudo-' + chosen;
    return chosen;
  }

  function abrirAjudaRelatorio(type) {
    const chosen = selecionarAbaAjuda(type || 'sintetico');
    openWindow('reportHelp');
    const tab = tabs.find((t) => t.dataset.tab === chosen);
    if (tab) tab.focus();
  }

  function fecharModalAjudaRelatorio() { closeWindow('reportHelp'); }

  for (const tab of tabs) {
    tab.addEventListener('click', () => selecionarAbaAjuda(tab.dataset.tab));
    tab.addEventListener('keydown', (e) => {
      if (e.key !== 'ArrowRight' && e.key !== 'ArrowLeft') return;
      e.preventDefault();
      const at = tabs.indexOf(tab) + (e.key === 'ArrowRight' ? 1 : -1);
      const next = tabs[(at + tabs.length) % tabs.length];
      selecionarAbaAjuda(next.dataset.tab);
      next.focus();
    });
  }
  for (const opener of $$('[data-help]', $('#relatorio-modal'))) {
    opener.addEventListener('click', () => abrirAjudaRelatorio(opener.dataset.help));
  }
  // A click on the dark backdrop closes the help.
  helpNode.addEventListener('click', (e) => { if (e.target === helpNode) fecharModalAjudaRelatorio(); });

  Object.assign(window, {
    submeterRelatorio, fecharRelatorioViewModal, abrirAjudaRelatorio, selecionarAbaAjuda, fecharModalAjudaRelatorio,
  });
}
