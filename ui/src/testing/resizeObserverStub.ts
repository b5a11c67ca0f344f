// jsdom has no ResizeObserver, and never changes an element's size anyway: lists that
// watch their scroller get one that never reports. Imported for its effect.
window.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;
