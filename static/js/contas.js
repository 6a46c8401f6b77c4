// The standalone cash-boxes page: the edit button copies its box into the
// form; the delete link asks first.
(function () {
  'use strict';

  var form = document.getElementById('form-conta');

  function editar(button) {
    var conta;
    try {
      conta = JSON.parse(button.getAttribute('data-conta'));
    } catch (e) {
      return;
    }
    form.elements.codigocontas.value = String(conta.codigocontas);
    form.elements.descricao.value = conta.descricao;
    form.elements.administrador.checked = conta.administrador === true;
    form.elements.descricao.focus();
    form.scrollIntoView({ block: 'nearest' });
  }

  document.addEventListener('click', function (event) {
    var target = event.target instanceof Element ? event.target : null;
    if (!target || !form) return;
    var edit = target.closest('.js-editar-conta');
    if (edit) {
      editar(edit);
      return;
    }
    var del = target.closest('.js-excluir-conta');
    if (del && !window.confirm(del.getAttribute('data-confirmacao'))) event.preventDefault();
  });
})();
