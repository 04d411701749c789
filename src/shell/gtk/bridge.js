// The bridge between a page and the program, injected at document start into every page of the
// embedded origin. It defines the frozen global `__bridge` = {invoke, listen, label,
// setHeldStateProbe}; the shell calls it with the configuration {label, channel, deliver, held}.
(function installBridge(config) {
  'use strict';
  const channel = window.webkit.messageHandlers[config.channel];
  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const handlers = new Map();
  let nextHandler = 1;

  // Rejections always carry the error text itself, never an Error object.
  function errorText(error) {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
  }

  function message(command, args) {
    if (args instanceof ArrayBuffer) {
      return {command, bytes: Array.from(new Uint8Array(args))};
    }
    if (ArrayBuffer.isView(args)) {
      return {command, bytes: Array.from(new Uint8Array(args.buffer, args.byteOffset, args.byteLength))};
    }
    return {command, args: args === undefined ? {} : args};
  }

  function invoke(command, args) {
    let text;
    try {
      text = stringify(message(String(command), args));
    } catch (error) {
      return Promise.reject(errorText(error));
    }
    // An answer is the result's JSON text; a refusal comes as {error: text}, so that the text
    // arrives whole, NUL characters included.
    return post(text).then(
      (answer) => (typeof answer === 'string' ? parse(answer) : Promise.reject(errorText(answer.error))),
      (error) => Promise.reject(errorText(error)),
    );
  }

  function listen(event, handler) {
    const id = nextHandler++;
    handlers.set(id, handler);
    return invoke('plugin:event|listen', {event, target: {kind: 'Any'}, handler: id}).then(
      (eventId) => () => {
        handlers.delete(id);
        return invoke('plugin:event|unlisten', {event, eventId});
      },
      (error) => {
        handlers.delete(id);
        return Promise.reject(error);
      },
    );
  }

  function deliver(handlerId, event) {
    const handler = handlers.get(handlerId);
    if (handler === undefined) return;
    try {
      handler(event);
    } catch (error) {
      console.error(error);
    }
  }

  // The interface says through its probe whether a reload would lose what the user left; the
  // shell asks before it ends a hidden page. A page without a probe holds nothing; a probe that
  // fails is taken to hold something.
  let heldStateProbe = null;
  function setHeldStateProbe(probe) {
    heldStateProbe = typeof probe === 'function' ? probe : null;
  }
  function holdsState() {
    if (heldStateProbe === null) return false;
    try {
      return heldStateProbe() !== false;
    } catch (error) {
      return true;
    }
  }

  Object.defineProperty(window, config.deliver, {value: deliver});
  Object.defineProperty(window, config.held, {value: holdsState});
  Object.defineProperty(window, '__bridge', {
    value: Object.freeze({invoke, listen, label: config.label, setHeldStateProbe}),
    enumerable: true,
  });
})
