// Every window's page in the acceptance build: the product's page, with the acceptance app as
// the app that the background places for the assistant.

import "../src/entries/index.css";
import { registerAppRenderer } from "../src/plugins/apps";
import { startPage } from "../src/startup/page";
import { runAcceptanceApp } from "./app";

registerAppRenderer("assistant", runAcceptanceApp);
startPage().catch((e) => console.error("Page start failed:", e));
