// The dashboard's charts, drawn from the JSON blocks the server wrote into the
// page, and the ways out of it (back link, ✕ and Escape). Amounts in tooltips
// and on the axis are written as the page's cards write them.
import { formatMoeda } from './amount.js';

(function () {
  'use strict';

  function readJson(id, fallback) {
    const el = document.getElementById(id);
    if (!el) return fallback;
    try {
      const value = JSON.parse(el.textContent);
      return value === null || value === undefined ? fallback : value;
    } catch (e) {
      return fallback;
    }
  }

  // Inside the main page's dashboard window, its closing function hides the
  // window and blanks this frame; anywhere else the way out is the main page.
  function leave() {
    try {
      const parent = window.parent;
      if (parent && parent !== window && typeof parent.closeDashboardView === 'function') {
        parent.closeDashboardView();
        return;
      }
    } catch (e) {
      // a parent of another origin: fall through
    }
    window.location.href = '/';
  }

  for (const el of document.querySelectorAll('.js-leave')) {
    el.addEventListener('click', (e) => {
      e.preventDefault();
      leave();
    });
  }
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape') return;
    e.preventDefault();
    leave();
  });

  if (typeof window.Chart !== 'function') return;

  const settings = readJson('dash-settings', {});
  const list = (id) => {
    const value = readJson(id, []);
    return Array.isArray(value) ? value : [];
  };
  const despesas = list('dash-despesas');
  const receitas = list('dash-receitas');
  const evolucao = list('dash-evolucao');
  const labels = settings.labels || {};

  const money = (value) => formatMoeda(settings.lang || 'pt', Number(value) || 0);

  // "2024-05-07" as 05/07 (month first) or 07/05.
  function dayLabel(iso) {
    const parts = String(iso).split('-');
    if (parts.length !== 3) return String(iso);
    return settings.monthFirst ? `${parts[1]}/${parts[2]}` : `${parts[2]}/${parts[1]}`;
  }

  const EXPENSE_COLOURS = ['#ef4444', '#f97316', '#f59e0b', '#eab308', '#84cc16', '#22c55e', '#10b981', '#14b8a6',
    '#06b6d4', '#0ea5e9'];
  const INCOME_COLOURS = ['#3b82f6', '#6366f1', '#8b5cf6', '#a855f7', '#d946ef', '#ec4899', '#f43f5e', '#f97316',
    '#06b6d4', '#14b8a6'];

  function rankingChart(canvasId, type, items, colours) {
    const canvas = document.getElementById(canvasId);
    if (!canvas) return;
    new window.Chart(canvas, {
      type,
      data: {
        labels: items.map((item) => String(item.plano)),
        datasets: [{
          data: items.map((item) => Number(item.total) || 0),
          backgroundColor: colours,
          borderWidth: 1,
        }],
      },
      options: {
        responsive: true,
        maintainAspectRatio: false,
        plugins: {
          // Beside the chart where there is room, under it on a phone, so no label is cut.
          legend: { position: window.innerWidth < 600 ? 'bottom' : 'right' },
          tooltip: { callbacks: { label: (ctx) => `${ctx.label}: ${money(ctx.parsed)}` } },
        },
      },
    });
  }

  // One line of the evolution chart, drawn from one key of the daily figures.
  function series(label, key, colour, fill) {
    return {
      label: String(label || ''),
      data: evolucao.map((day) => Number(day[key]) || 0),
      borderColor: colour,
      backgroundColor: fill,
      fill: true,
      borderWidth: 2,
      tension: 0.3,
    };
  }

  function evolutionChart() {
    const canvas = document.getElementById('chart-evolucao');
    if (!canvas) return;
    new window.Chart(canvas, {
      type: 'line',
      data: {
        labels: evolucao.map((day) => dayLabel(day.data)),
        datasets: [
          series(labels.entradas, 'entradas', '#10b981', 'rgba(16, 185, 129, 0.1)'),
          series(labels.saidas, 'saidas', '#ef4444', 'rgba(239, 68, 68, 0.1)'),
        ],
      },
      options: {
        responsive: true,
        maintainAspectRatio: false,
        interaction: { mode: 'index', intersect: false },
        plugins: {
          tooltip: { callbacks: { label: (ctx) => `${ctx.dataset.label}: ${money(ctx.parsed.y)}` } },
        },
        scales: {
          y: { beginAtZero: true, ticks: { callback: (value) => money(value) } },
        },
      },
    });
  }

  evolutionChart();
  rankingChart('chart-despesas', 'doughnut', despesas, EXPENSE_COLOURS);
  rankingChart('chart-receitas', 'pie', receitas, INCOME_COLOURS);
})();
