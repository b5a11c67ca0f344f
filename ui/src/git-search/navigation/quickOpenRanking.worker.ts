// Quick open's ranking, apart from the page: typing never waits for a ranking to end.
import { RankerServer, type RankerRequest } from "./rankerProtocol";

const server = new RankerServer();
self.onmessage = (event: MessageEvent<RankerRequest>) => {
  const reply = server.handle(event.data);
  if (reply) self.postMessage(reply);
  // After a new index, once the queries already sent have been answered.
  else setTimeout(() => server.idle(), 0);
};
