// The module's entry point, as Companion starts it.
import { InstanceBase, runEntrypoint } from "@companion-module/base";
import { chronelInstanceClass } from "./instance.js";

runEntrypoint(chronelInstanceClass(InstanceBase), []);
