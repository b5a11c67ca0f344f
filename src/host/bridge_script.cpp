/*
 * Builds the two scripts that connect the page to the host. The page's script publishes
 * window.__QUELLORN__, and the bridge world's script relays between it and WebKit's message
 * handler over a MessageChannel. A call travels as [id, name, kind, body] over the port, goes to
 * the host without its id, and returns as an envelope that settles the promise stored under that
 * id. Events take another way: the host calls __deliverAll directly. The page's script must have
 * its message listener in place when the port message is dispatched; otherwise the port is lost
 * and calls stay queued.
 */
#include "host/bridge_script.hpp"

#include "host/bridge_protocol.hpp"

namespace quellorn::host {
namespace {

// Tags the one window message that carries the bridge's port from our world to the page's.
constexpr std::string_view kPortMessage = "\"__quellorn_bridge_port__\"";

// Calls made before the port arrives wait in order and are sent once it does. For events, index
// [["hit"],3,0,7,5,4,0,8,2] with payloads "[1,2]{}" gives handler 3 the slice 0 to 5 as event 7,
// and handler 4 the slice 5 to 7 as event 8; both are named "hit". With a frame asked for at 0 ms,
// a script at 20 ms is handed over at once, while one at 40 ms with the frame still missing is
// deferred until just after that frame, or 200 ms at the latest. Once one script is deferred,
// later ones queue behind it, which keeps events in order.
constexpr std::string_view kPageApiTemplate = R"JS((() => {
  'use strict';
  if (window.__QUELLORN__) return;
  const PORT_MESSAGE = @PORT@;
  const calls = new Map();
  const waiting = [];
  const callbacks = new Map();
  // Handlers whose stream is paced by its consumer (it acknowledges what it has taken).
  const ownPaced = new Set();
  let port = null;
  let nextCall = 1;
  let nextCallback = 1;

  // The host answers "1" + success JSON or "0" + failure JSON.
  const settle = (data) => {
    const [id, envelope] = data;
    const call = calls.get(id);
    if (!call) return;
    calls.delete(id);
    if (typeof envelope !== 'string' || envelope.length === 0) {
      call.reject('the command bridge gave no answer');
      return;
    }
    let value = null;
    if (envelope.length > 1) {
      try { value = JSON.parse(envelope.slice(1)); } catch (e) { call.reject(String(e)); return; }
    }
    if (envelope[0] === '1') call.resolve(value); else call.reject(value);
  };

  window.addEventListener('message', (event) => {
    if (port !== null || event.source !== window || event.data !== PORT_MESSAGE || event.ports.length !== 1) return;
    event.stopImmediatePropagation();
    port = event.ports[0];
    port.onmessage = (m) => settle(m.data);
    for (const message of waiting) port.postMessage(message);
    waiting.length = 0;
  }, true);

  const invoke = (name, args) => new Promise((resolve, reject) => {
    let kind = 'json';
    let body;
    if (args instanceof ArrayBuffer) {
      kind = 'bytes';
      body = new Uint8Array(args);
    } else if (ArrayBuffer.isView(args)) {
      kind = 'bytes';
      // A copy of the view's own bytes: cloning the view would carry its whole buffer.
      body = new Uint8Array(args.buffer.slice(args.byteOffset, args.byteOffset + args.byteLength));
    } else {
      try { body = JSON.stringify(args === undefined ? {} : args); } catch (e) { reject(String(e)); return; }
      if (typeof body !== 'string') { reject('the arguments of ' + name + ' cannot be written as JSON'); return; }
    }
    const id = nextCall++;
    calls.set(id, { resolve, reject });
    const message = [id, String(name), kind, body];
    if (port !== null) port.postMessage(message); else waiting.push(message);
  });

  const listen = async (event, handler, options) => {
    if (typeof handler !== 'function') throw new TypeError('listen needs a handler function');
    const target = options && options.target ? options.target : { kind: 'Any' };
    const handlerId = nextCallback++;
    callbacks.set(handlerId, handler);
    const ownPace = options && options.ownPace === true;
    if (ownPace) ownPaced.add(handlerId);
    let eventId;
    try {
      // The host may then send this handler's deliveries in larger scripts.
      eventId = await invoke('plugin:event|listen', ownPace ? { event, target, handler: handlerId, ownPace } : { event, target, handler: handlerId });
    } catch (e) {
      callbacks.delete(handlerId);
      ownPaced.delete(handlerId);
      throw e;
    }
    return async () => {
      callbacks.delete(handlerId);
      ownPaced.delete(handlerId);
      await invoke('plugin:event|unlisten', { event, eventId });
    };
  };

  const report = (error) => { if (typeof reportError === 'function') reportError(error); else console.error(error); };

  // What the deliveries of the event script now running went to.
  let scriptHadOwnPaced = false;
  let scriptHadOther = false;

  // Called by the host's event scripts; a throwing handler does not stop the others.
  const handOver = (handlerId, event, id, payloadText) => {
    const handler = callbacks.get(handlerId);
    if (!handler) return;
    if (ownPaced.has(handlerId)) scriptHadOwnPaced = true; else scriptHadOther = true;
    let payload;
    try { payload = JSON.parse(payloadText); } catch (e) { report(e); return; }
    try { handler({ event, id, payload }); } catch (e) { report(e); }
  };
  // One script's events: `index` is JSON, the event names and then per delivery its
  // handler, event name (its place among the names), event id and payload length in
  // UTF-16 units; `payloads` the payloads' JSON texts one after another. Answers
  // whether the next script may come at once (see afterDelivery).
  const deliverAll = (index, payloads) => {
    let list;
    try {
      list = JSON.parse(index);
      if (!Array.isArray(list) || !Array.isArray(list[0]) || typeof payloads !== 'string') throw new TypeError('malformed event script');
    } catch (e) { report(e); return afterDelivery(); }
    // A script that comes once a frame is overdue (the host had sent it before the page
    // asked to wait) waits for that frame too, and so do the scripts after it, in order.
    if (deferred.length > 0 || (overdue() && !ownPacedOnly(list))) {
      return new Promise((settle) => {
        deferred.push([list, payloads, settle]);
        setTimeout(() => runDeferred(true), HOLD_LIMIT_MS);
      });
    }
    return handAll(list, payloads);
  };
  const handAll = (list, payloads) => {
    // The first script after a frame starts the clock: its own time counts.
    if (!ownPacedOnly(list)) askForFrame();
    const events = list[0];
    let at = 0;
    for (let i = 1; i + 3 < list.length; i += 4) {
      const end = at + list[i + 3];
      handOver(list[i], String(events[list[i + 1]]), list[i + 2], payloads.slice(at, end));
      at = end;
    }
    return afterDelivery();
  };
  // Whether the script's deliveries all go to handlers that pace their stream themselves.
  const ownPacedOnly = (list) => {
    let own = false;
    for (let i = 1; i < list.length; i += 4) {
      if (!callbacks.has(list[i])) continue;
      if (!ownPaced.has(list[i])) return false;
      own = true;
    }
    return own;
  };

  // Asked by the host after each event script: undefined while the page draws, so the
  // next script may come at once; once a frame the scripts asked for is overdue (the
  // page kept running scripts instead of drawing), a promise settled at that frame,
  // which holds the host's next scripts back until the page has drawn. A script the
  // host had already sent then waits for the frame before its events are handed over.
  // A hidden page draws no frames, so it never holds anything back for long.
  // A script that only fed streams paced by their consumers neither asks nor waits for
  // a frame: a terminal's emulator takes its output in a moment and parses it in slices
  // of its own between frames, while holding the output back for a frame that is late
  // because the machine is busy would tie a fast program's output to the frame rate.
  const FRAME_OVERDUE_MS = 32;
  const HOLD_LIMIT_MS = 200;
  let frameAskedAt = null;
  let heldUntilFrame = [];
  // Scripts waiting for the frame: [index list, payloads, settle], in order.
  const deferred = [];
  const overdue = () => frameAskedAt !== null && !document.hidden && performance.now() - frameAskedAt >= FRAME_OVERDUE_MS;
  const askForFrame = () => {
    if (frameAskedAt !== null) return;
    frameAskedAt = performance.now();
    requestAnimationFrame(frameDrawn);
  };
  const frameDrawn = () => {
    frameAskedAt = null;
    for (const release of heldUntilFrame.splice(0)) release();
    // Once the frame is drawn, which follows this callback.
    if (deferred.length > 0) setTimeout(() => runDeferred(false), 0);
  };
  // `all`: the frame did not come in time; everything waiting goes now.
  const runDeferred = (all) => {
    while (deferred.length > 0 && (all || !overdue())) {
      const [list, payloads, settle] = deferred.shift();
      settle(handAll(list, payloads));
    }
  };
  const afterDelivery = () => {
    const ownPacedOnly = scriptHadOwnPaced && !scriptHadOther;
    scriptHadOwnPaced = scriptHadOther = false;
    if (ownPacedOnly) return undefined;
    const now = performance.now();
    if (frameAskedAt === null) {
      askForFrame();
      return undefined;
    }
    if (document.hidden || now - frameAskedAt < FRAME_OVERDUE_MS) return undefined;
    return new Promise((release) => {
      heldUntilFrame.push(release);
      setTimeout(release, HOLD_LIMIT_MS);
    });
  };

  // One handler decides whether a request to close the window may go ahead. The host
  // asks through __closeRequested: true keeps the window open (the page asks the user
  // and closes it itself); no handler, any other answer or a throw lets it close.
  let closeHandler = null;
  const onCloseRequested = (handler) => {
    if (typeof handler !== 'function') throw new TypeError('onCloseRequested needs a handler function');
    closeHandler = handler;
    return () => { if (closeHandler === handler) closeHandler = null; };
  };
  const closeRequested = () => {
    if (closeHandler === null) return false;
    try { return closeHandler() === true; } catch (e) { report(e); return false; }
  };

  const api = {
    invoke,
    listen,
    onCloseRequested,
    os: Object.freeze({ platform: 'linux', version: @OS_VERSION@ }),
    metadata: Object.freeze({ currentWindow: Object.freeze({ label: @LABEL@ }) }),
  };
  Object.defineProperty(api, '__deliverAll', { value: deliverAll });
  Object.defineProperty(api, '__afterDelivery', { value: afterDelivery });
  Object.defineProperty(api, '__closeRequested', { value: closeRequested });
  Object.defineProperty(window, '__QUELLORN__', { value: Object.freeze(api), enumerable: true });
})();
)JS";

// The id never reaches the host: the closure keeps it and puts it back on the answer, so replies
// may come in any order. A failure on this side is written in the host's own "0" plus JSON form,
// so settle rejects the call like any other failure instead of leaving it pending. Bytes are
// turned into characters in slices of 0x8000 because apply passes each byte as an argument and
// engines limit how many they take; 70000 bytes make slices of 32768, 32768 and 4464.
// port.onmessage is set before port2 is sent away.
constexpr std::string_view kBridgeWorldTemplate = R"JS((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.@HANDLER@;
  const channel = new MessageChannel();
  const port = channel.port1;
  const toBase64 = (bytes) => {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  };
  const failure = (error) => '0' + JSON.stringify(String(error && error.message ? error.message : error));
  port.onmessage = (m) => {
    const [id, name, kind, body] = m.data;
    let message;
    try {
      message = [String(name), String(kind), kind === 'bytes' ? toBase64(body) : String(body)];
    } catch (e) {
      port.postMessage([id, failure(e)]);
      return;
    }
    handler.postMessage(message).then(
      (envelope) => port.postMessage([id, envelope]),
      (error) => port.postMessage([id, failure(error)]));
  };
  window.postMessage(@PORT@, '*', [channel.port2]);
})();
)JS";

// Replaces each occurrence from left to right and returns the text unchanged when there is none.
// The search resumes after the inserted value, so a value that contains its own placeholder is not
// expanded again. With "x@P@y@P@" and the value "12", the first match at 1 gives "x12y@P@", the
// next search starts at 3 and finds 4, and the result is "x12y12". The placeholder must not be
// empty: an empty one matches everywhere and the loop would not end.
std::string replace_all(std::string text, std::string_view placeholder, std::string_view value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

}  // namespace

// Fills in the page's template. Both arguments may hold any text, because they enter the source as
// complete string literals; a label of main becomes label: "main", and a quote inside a value is
// escaped rather than ending the literal.
std::string page_api_script(std::string_view os_version, std::string_view window_label) {
    std::string script(kPageApiTemplate);
    // kPortMessage already includes its quotes, so it goes in as it is; passing it through
    // js_string_literal would quote it twice and the page's comparison with event.data would fail.
    script = replace_all(std::move(script), "@PORT@", kPortMessage);
    // The template has no quotes around this placeholder because the literal brings its own.
    script = replace_all(std::move(script), "@OS_VERSION@", js_string_literal(os_version));
    return replace_all(std::move(script), "@LABEL@", js_string_literal(window_label));
}

// Takes no arguments, as nothing in this script depends on the window or the system. It shares
// kPortMessage with the page's script, and the two must stay identical, since the page ignores a
// window message whose data differs and would then never get its port.
std::string bridge_world_script() {
    std::string script(kBridgeWorldTemplate);
    // The name lands after a dot as a property of messageHandlers, without quotes, so it has to be
    // a valid JavaScript identifier and the name under which the host registers its handler in
    // this script's world.
    script = replace_all(std::move(script), "@HANDLER@", kMessageHandlerName);
    return replace_all(std::move(script), "@PORT@", kPortMessage);
}

}  // namespace quellorn::host
