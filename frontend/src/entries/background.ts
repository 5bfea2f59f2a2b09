// The background page, loaded in the main window's hidden frame.

import { Background } from "../background/realm";
import { acceptHandshakes } from "../background/frame_page";
import { addLogWriter, consoleLogWriter, rootLogger } from "../host/log";

addLogWriter(consoleLogWriter);
const logger = rootLogger.child("background");
const background = new Background(logger);
acceptHandshakes(logger, (port) => background.serve(port));
