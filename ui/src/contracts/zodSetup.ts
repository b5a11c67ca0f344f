// zod compiles fast paths with `new Function` when it may; the page's security policy
// forbids that (no 'unsafe-eval'), so turn it off before any schema is used rather
// than have every first parse raise a policy violation.
import { z } from "zod";

z.config({ jitless: true });

export { z };
