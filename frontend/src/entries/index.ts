// Every window's page.

import "./index.css";
import { startPage } from "../startup/page";

startPage().catch((e) => console.error("Page start failed:", e));
