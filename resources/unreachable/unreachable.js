// The page shown when the application could not be reached. It asks nothing of the shell: the
// retry is a plain navigation to the start URL, and the shell's own timed retry comes with a
// countdown that this page only displays.
'use strict';

(function () {
  const startUrl = document.body.dataset.startUrl;
  const button = document.getElementById('retry');
  const status = document.getElementById('status');
  let left = Number(document.body.dataset.retrySeconds);

  function retry() {
    button.disabled = true;
    status.textContent = 'Trying again…';
    window.location.replace(startUrl);
  }

  function tick() {
    if (button.disabled) return;
    if (left > 0) {
      status.textContent = `Trying again by itself in ${left} s.`;
      left -= 1;
      window.setTimeout(tick, 1000);
    } else {
      status.textContent = 'Trying again…';
    }
  }

  button.addEventListener('click', retry);
  button.focus();
  if (left > 0) tick();
})();
