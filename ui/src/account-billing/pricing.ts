// Zidoz offers and the price of a custom top-up.

export const TOPUP_OFFERS: readonly { dollars: number; honey: number }[] = [
  { dollars: 10, honey: 10_000 },
  { dollars: 20, honey: 21_000 },
  { dollars: 50, honey: 55_000 },
];

export const CUSTOM_TOPUP_MIN = 1_000;
export const CUSTOM_TOPUP_MAX = 500_000;

export function honeyForDollars(dollars: number): number {
  const offer = TOPUP_OFFERS.find((o) => o.dollars === dollars);
  if (!offer) throw new Error(`unsupported_topup_amount:${dollars}`);
  return offer.honey;
}

/** The bonus of an offer in percent: 0, 5 and 10 for the three offers. */
export function offerBonusPercent(dollars: number, honey: number): number {
  return Math.round((honey / (dollars * 1000) - 1) * 100);
}

/** Price in cents of a custom top-up: ceil(honey / 1000 × 100). */
export function customTopupPriceCents(honey: number): number {
  if (!Number.isInteger(honey) || honey < CUSTOM_TOPUP_MIN || honey > CUSTOM_TOPUP_MAX) {
    throw new Error(`custom_topup_out_of_range:${honey}`);
  }
  return Math.ceil((honey / 1000) * 100);
}

export function formatDollars(cents: number): string {
  return `$${(cents / 100).toFixed(2)}`;
}
