// Tells the server that a page of the application is open. Failures are
// ignored: the server may be restarting or already gone.
(function () {
  'use strict';

  function heartbeat() {
    try {
      fetch('/api/heartbeat', { method: 'POST', keepalive: true }).catch(function () {});
    } catch (e) {
      // fetch itself unavailable or refused: nothing to do
    }
  }

  heartbeat();
  setInterval(heartbeat, 15000);
})();
