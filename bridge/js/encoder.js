// The payload encoder, inserted into the transport script as source text. Binary payloads travel
// unchanged; anything else becomes JSON in which Maps are objects, byte buffers are arrays of
// numbers, and objects carrying the serialisation hook write themselves. The replacer is made
// once, not for every call, and lets values that are not objects (most of a call's) through first.
(() => {
  const hook = '@serialise_hook_key@';
  function replacer(key, value) {
    const original = this[key];
    if (original === null || typeof original !== 'object') return value;
    if (original instanceof Map) return Object.fromEntries(original.entries());
    if (original instanceof Uint8Array) return Array.from(original);
    if (original instanceof ArrayBuffer) return Array.from(new Uint8Array(original));
    if (hook in original) return original[hook]();
    return value;
  }
  return function encodePayload(payload) {
    const isBinary = payload instanceof ArrayBuffer || ArrayBuffer.isView(payload) || Array.isArray(payload);
    if (isBinary) {
      return { contentType: 'application/octet-stream', data: payload };
    }
    return { contentType: 'application/json', data: JSON.stringify(payload, replacer) };
  };
})()
