// The cues the server sends, played one after another as on a PC. Browsers let a page sound only
// after the pupil has touched it, so the audio starts with the first tap or key.
let context = null;
const decoded = new Map();
let queue = Promise.resolve();

function unlock() {
  if (context) return;
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return;
  context = new Context();
  context.resume();
}

export function setUpSounds() {
  for (const type of ["pointerdown", "keydown", "touchend"]) document.addEventListener(type, unlock, { capture: true });
}

async function buffer(url) {
  if (!decoded.has(url)) {
    decoded.set(url, fetch(url)
      .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(r.status))))
      .then((bytes) => new Promise((resolve, reject) => context.decodeAudioData(bytes, resolve, reject))));
  }
  return decoded.get(url);
}

function playNow(url) {
  return buffer(url).then((b) => new Promise((resolve) => {
    const source = context.createBufferSource();
    source.buffer = b;
    source.connect(context.destination);
    source.onended = resolve;
    source.start();
  }));
}

export function playSound(url) {
  if (!context) return; // not yet touched: the browser would refuse
  // A cue that cannot be fetched or decoded is skipped: the drill goes on without it.
  queue = queue.then(() => playNow(url)).catch(() => {});
}
