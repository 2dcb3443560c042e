// The browser build at a desktop-sized landscape viewport, 1280x720 at pixel ratio 1, with touch.
import { suite } from "./suite.mjs";

suite("desktop");
