import "./alpha-c3.js";
console.log("app");
