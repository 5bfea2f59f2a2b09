// Fitting the window to the app's content: the style sheet sizes the document to the screen and
// the element "app" to its content, and the element's border-box size in physical pixels is sent
// as the window's size on every change, coalesced to the next animation frame.

import { Logger } from "../host/log";

export type Size = { width: number; height: number };

export interface FitScheduler {
  requestFrame(callback: () => void): void;
  // Frames do not come while the document is hidden or the window has no size: send at once then.
  sendAtOnce(): boolean;
}

// Keeps only the latest size and sends it once per frame.
export class SizeCoalescer {
  private latest: Size | undefined;
  private scheduled = false;

  constructor(
    private readonly scheduler: FitScheduler,
    private readonly send: (size: Size) => Promise<void>,
    private readonly logger: Logger,
  ) {}

  update(size: Size): void {
    this.latest = size;
    if (this.scheduler.sendAtOnce()) {
      this.flush();
      return;
    }
    if (this.scheduled) return;
    this.scheduled = true;
    this.scheduler.requestFrame(() => {
      this.scheduled = false;
      this.flush();
    });
  }

  private flush(): void {
    const size = this.latest;
    this.latest = undefined;
    if (!size) return;
    this.send(size).catch(() => this.logger.error("Failed to update window size."));
  }
}

export function fitWindowToContent(
  element: HTMLElement,
  send: (size: Size) => Promise<void>,
  logger: Logger,
): () => void {
  const root = document.documentElement;
  root.dataset.fitContent = "true";
  const setScreen = () => {
    root.style.setProperty("--screen-width", `${window.screen.width}px`);
    root.style.setProperty("--screen-height", `${window.screen.height}px`);
  };
  setScreen();
  window.addEventListener("resize", setScreen);

  const coalescer = new SizeCoalescer(
    {
      requestFrame: (cb) => requestAnimationFrame(cb),
      sendAtOnce: () => document.hidden || window.innerWidth === 0 || window.innerHeight === 0,
    },
    send,
    logger,
  );
  const measure = () => {
    const rect = element.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    return { width: rect.width * ratio, height: rect.height * ratio };
  };
  let mutations: MutationObserver | undefined;
  const sizes = new ResizeObserver(() => {
    const size = measure();
    if (size.width > 0 && size.height > 0) {
      // From the first non-empty size on, only size changes are watched.
      mutations?.disconnect();
      mutations = undefined;
    }
    coalescer.update(size);
  });
  sizes.observe(element, { box: "border-box" });
  mutations = new MutationObserver(() => coalescer.update(measure()));
  mutations.observe(element, { childList: true, subtree: true, characterData: true, attributes: true });

  return () => {
    sizes.disconnect();
    mutations?.disconnect();
    window.removeEventListener("resize", setScreen);
    delete root.dataset.fitContent;
  };
}
