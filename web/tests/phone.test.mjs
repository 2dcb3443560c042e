// The browser build on a phone held sideways: 844x390 at pixel ratio 3, with touch.
import { suite } from "./suite.mjs";

suite("phone");
