// The printed listing says when it was printed, in the page's language.
export function initPrint() {
  const stamp = document.getElementById('print-stamp');
  if (!stamp) return;
  const locale = { pt: 'pt-BR', en: 'en-US', es: 'es-ES' }[stamp.dataset.lang] || 'pt-BR';
  const fill = () => {
    const now = new Date().toLocaleString(locale, { dateStyle: 'short', timeStyle: 'short' });
    stamp.textContent = `${stamp.dataset.label} ${now}`;
  };
  fill();
  window.addEventListener('beforeprint', fill);
}
