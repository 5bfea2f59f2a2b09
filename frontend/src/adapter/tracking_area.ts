// One tracking area that the product makes on its window: init until the host returns its id,
// then active, then done. While in init only the last requested action is kept and it runs as
// soon as the id arrives; a region equal to the last requested one is not sent again.

import { Insets, Rect } from "../host/commands";
import { Logger } from "../host/log";
import { Result } from "../util/result";

export type Region = { kind: "frame"; rect: Rect } | { kind: "inset"; insets: Insets };
export type TrackingAreaState = "init" | "active" | "done";
export type PointerKind = string | number;
export type TrackingAreaEvent = { kind: PointerKind; position: { x: number; y: number } };

export interface TrackingAreaHost {
  create(options: { emitEnterLeave: boolean; clickable: boolean }): Promise<Result<string>>;
  setRect(id: string, rect: Rect): Promise<Result<null>>;
  setInsets(id: string, insets: Insets): Promise<Result<null>>;
  delete(id: string): Promise<Result<null>>;
  listenPointerEvents(handler: (payload: unknown) => void): Promise<() => void>;
}

type Pending = { type: "region"; region: Region } | { type: "dispose" };

const close = (a: number, b: number) => Math.abs(a - b) <= Number.EPSILON;

export function sameRegion(a: Region | undefined, b: Region): boolean {
  if (!a || a.kind !== b.kind) return false;
  if (a.kind === "frame" && b.kind === "frame") {
    return (
      close(a.rect.x, b.rect.x) &&
      close(a.rect.y, b.rect.y) &&
      close(a.rect.width, b.rect.width) &&
      close(a.rect.height, b.rect.height)
    );
  }
  if (a.kind === "inset" && b.kind === "inset") {
    const p = a.insets;
    const q = b.insets;
    return p.top === q.top && p.left === q.left && p.bottom === q.bottom && p.right === q.right;
  }
  return false;
}

export class TrackingArea {
  state: TrackingAreaState = "init";
  id: string | undefined;
  private lastRegion: Region | undefined;
  private pending: Pending | undefined;
  private unlisten: (() => void) | undefined;
  private disposeListen = false;

  constructor(
    private readonly host: TrackingAreaHost,
    options: { emitEnterLeave?: boolean; clickable?: boolean },
    private readonly onEvent: (event: TrackingAreaEvent) => void,
    private readonly logger: Logger,
  ) {
    void this.create({ emitEnterLeave: options.emitEnterLeave ?? false, clickable: options.clickable ?? false });
  }

  setRegion(region: Region): void {
    if (this.state === "done") return;
    if (sameRegion(this.lastRegion, region)) return;
    this.lastRegion = region;
    if (this.state === "init") {
      this.pending = { type: "region", region };
      return;
    }
    void this.sendRegion(region);
  }

  dispose(): void {
    if (this.state === "done") return;
    if (this.state === "init") {
      this.pending = { type: "dispose" };
      return;
    }
    this.finish();
    const id = this.id as string;
    void this.host.delete(id).then((r) => {
      if (r.status === "error") this.logger.error(`Failed to delete tracking area ${id}: ${r.error}`);
    });
  }

  private async create(options: { emitEnterLeave: boolean; clickable: boolean }): Promise<void> {
    this.host
      .listenPointerEvents((payload) => this.pointerEvent(payload))
      .then((unlisten) => {
        if (this.disposeListen) unlisten();
        else this.unlisten = unlisten;
      })
      .catch((e) => this.logger.error("Failed to listen to pointer events", e));
    const created = await this.host.create(options);
    if (created.status === "error") {
      this.logger.error(`Failed to create tracking area: ${created.error}`);
      this.finish();
      return;
    }
    this.id = created.data;
    this.state = "active";
    const pending = this.pending;
    this.pending = undefined;
    if (pending?.type === "region") void this.sendRegion(pending.region);
    else if (pending?.type === "dispose") this.dispose();
  }

  private finish(): void {
    this.state = "done";
    this.pending = undefined;
    if (this.unlisten) this.unlisten();
    else this.disposeListen = true;
    this.unlisten = undefined;
  }

  private async sendRegion(region: Region): Promise<void> {
    const id = this.id as string;
    const r =
      region.kind === "frame" ? await this.host.setRect(id, region.rect) : await this.host.setInsets(id, region.insets);
    if (r.status === "error") this.logger.error(`Tracking area action failed: ${JSON.stringify(region)}: ${r.error}`);
  }

  private pointerEvent(payload: unknown): void {
    if (this.state !== "active") return;
    const p = payload as { kind?: PointerKind; position?: { x: number; y: number }; window_label?: string } | null;
    if (!p || p.window_label !== this.id || p.kind === undefined || !p.position) return;
    this.onEvent({ kind: p.kind, position: p.position });
  }
}
