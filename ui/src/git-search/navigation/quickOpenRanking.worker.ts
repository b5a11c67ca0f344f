// Quick open's ranking, apart from the page: typing never waits for a ranking to end.
import { RankerServer, type RankerRequest } from "./rankerProtocol";

const server = new RankerServer();
// The quiet-time work after a new index, a step per task, once the queries already sent
// have been answered; queries sent meanwhile come between the steps.
let scheduled = false;
const quietStep = () => {
  scheduled = false;
  if (server.idle()) schedule();
};
const schedule = () => {
  if (scheduled) return;
  scheduled = true;
  setTimeout(quietStep, 0);
};
self.onmessage = (event: MessageEvent<RankerRequest>) => {
  const reply = server.handle(event.data);
  if (reply) self.postMessage(reply);
  else schedule();
};
