// Quick open's ranking, apart from the page: typing never waits for a ranking to end.
import { serveRanking, type RankerEnd } from "./rankerProtocol";

serveRanking(self as unknown as RankerEnd);
